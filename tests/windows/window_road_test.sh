#!/usr/bin/env bash
# The shipped Windows launcher's window roads under Wine, on the Release program:
# - the skin page's "Choose a Skin File..." opens the system's file dialog owned by the launcher's
#   window (windows_probe owner), the dialog is driven as a player would (a path typed, Enter) and
#   the skin reaches the stand-in account service ("Changed your skin" in the log);
# - at 144 DPI (Wine's LogPixels) the window opens at the display's scale: its size in points
#   times 1.5 in pixels, drawn 1:1 at the GUI scale its pixels give, never stretched by the system
#   (the X window Wine makes has the launcher's own pixel size).
# Screenshots stay in SHOTS_DIR when given.
#
# Runs inside scripts/test-windows.sh (its Wine prefix, wineserver and virtual display).
# Usage: window_road_test.sh LAUNCHER PROBE SERVICE KEY_FILE PORT [SHOTS_DIR]
#   LAUNCHER  the Release launcher program, built with the account server http://127.0.0.1:PORT
#   PROBE     windows_probe.exe (tests/windows)
#   SERVICE   the Linux build of brickwald-account-service
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
. "$source_dir/scripts/lib/fail-loudly.sh"
launcher=$1
probe=$2
service=$3
key=$4
port=$5
shots=${6:-}
: "${WINEPREFIX:?run by scripts/test-windows.sh}" "${DISPLAY:?run on a display}"

work=$(mktemp -d "${TMPDIR:-/tmp}/bw-window-road.XXXXXX")
service_pid=""
launcher_pid=""
dpi_set=""
cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  [ -z "$dpi_set" ] || set_dpi ""
  rm -rf "$work"
}
trap cleanup EXIT
data="$work/data"
log_file="$data/launcher_log.txt"
fail() {
  echo "FAILED: $*" >&2
  echo "--- launcher log ---" >&2
  cat "$log_file" >&2 2>/dev/null || true
  echo "--- service log ---" >&2
  cat "$work/service.log" >&2 2>/dev/null || true
  echo "--- browser ---" >&2
  cat "$work/browser.log" >&2 2>/dev/null || true
  exit 1
}
. "$here/../support/road_lib.sh"
find_window() {
  timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1 ||
    true
}
# Clicks at a point given in GUI units of the launcher's window (GUI scale $scale).
click_units() {
  xdotool mousemove --window "$window" $(($1 * scale)) $(($2 * scale)) click 1
  sleep 0.5
}
close_launcher() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" alt+F4
  for _ in $(seq 150); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$launcher_pid" 2>/dev/null && fail "the launcher did not end when closed"
  launcher_pid=""
}
# Wine's display resolution (dots per inch); empty puts back the default, 96.
set_dpi() {
  local key
  for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
    if [ -n "$1" ]; then
      wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    else
      wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1 || true
    fi
  done
}

start_service "$service" --port "$port" --key "$key" --auto-approve Player
use_standin_browser
mkdir -p "$data"

step "the skin page's file dialog, owned by the launcher's window, uploads the chosen skin"
scale=2
wine "$launcher" --no-install --dir "$(winepath -w "$data")" --size 960 600 --gui "$scale" \
  >"$work/launcher.out" 2>&1 &
launcher_pid=$!
window=$(find_window "Brickwald Launcher" 90)
[ -n "$window" ] || fail "no launcher window"
wait_log "Renderer: " 90
sleep 1
# The sidebar's second entry, Skin (a 98 x 20 unit item at 6, 32).
click_units 55 42
# The page's card is 328 x 206 units at 132, 18 in the 480 x 300 units of the window; signed out
# it offers "Log in" (90 x 18 units at 322, 90), whose sign-in screen starts the browser's sign-in
# with Enter.
screenshot skin-signed-out "$window"
click_units 367 99
sleep 1
xdotool key --window "$window" Return
wait_log "Logged in as Player" 90
# The page reads the account's skin before its buttons take presses.
sleep 3
screenshot skin-signed-in "$window"
# Signed in, "Choose a Skin File..." (126 x 18 units at 322, 86).
click_units 385 95
dialog=$(find_window "Choose a skin" 60)
[ -n "$dialog" ] || fail "no file dialog opened"
owner=$(wine "$probe" owner "Choose a skin" 2>/dev/null | tr -d '\r')
[ "$owner" = "Brickwald Launcher" ] || fail "the file dialog's owner is \"$owner\", not the launcher's window"
# The dialog in front of the launcher.
sleep 3
screenshot file-dialog "$window"
# The file name field has the focus: the player types the picture's path and presses Enter.
skin_file=$(winepath -w "$source_dir/assets/skins/player.png")
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 20 "$skin_file"
xdotool key Return
wait_log "Changed your skin (" 60
close_launcher

step "at 144 DPI the window opens at the display's scale, drawn 1:1"
set_dpi 144
dpi_set=1
rm -f "$log_file"
# 800 x 500 points are 1200 x 750 pixels at 144 DPI: GUI scale 2.
wine "$launcher" --no-install --dir "$(winepath -w "$data")" --size 800 500 --offline \
  >"$work/launcher.out" 2>&1 &
launcher_pid=$!
window=$(find_window "Brickwald Launcher" 90)
[ -n "$window" ] || fail "no launcher window at 144 DPI"
wait_log "Window: " 90
log_has "Window: 800 x 500 points, 1200 x 750 pixels, GUI scale 2" ||
  fail "at 144 DPI: $(grep "Window: " "$log_file")"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH x $HEIGHT" = "1200 x 750" ] ||
  fail "at 144 DPI the window has $WIDTH x $HEIGHT pixels on the display, not 1200 x 750"
sleep 2
screenshot dpi-144 "$window"
close_launcher
set_dpi ""
dpi_set=""
echo "Windows file dialog and display scale roads passed"
