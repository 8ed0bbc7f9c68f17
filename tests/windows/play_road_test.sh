#!/usr/bin/env bash
# The Windows launcher's whole Play road under Wine, against the stand-in account service running
# as a Linux process on 127.0.0.1: Play while signed out opens the sign-in screen; "Log in with
# your browser" opens the system browser through Wine, which runs a stand-in browser (an xdg-open
# that follows the page with curl, as a person pressing Approve would) into the launcher's
# loopback listener; the launcher installs the newest release, a zip holding the Windows sample
# game as brickwald.exe, and starts it signed in (a player certificate for its folder's
# identity); the game's output reaches the launcher's log and its exit code 3 opens the crash
# report; a second launcher on the same data folder brings the first forward and ends. The d3d11 and software renderers each draw a frame, kept as screenshots.
#
# Runs inside scripts/test-windows.sh (its Wine prefix, wineserver and virtual display).
# Usage: play_road_test.sh LAUNCHER_EXE SAMPLE_GAME_EXE SERVICE KEY_FILE PORT [SHOTS_DIR]
#   LAUNCHER_EXE    brickwald-launcher.exe built with the account server http://127.0.0.1:PORT
#   SAMPLE_GAME_EXE the Windows sample game (tools/sample-game, brickwald.exe)
#   SERVICE         the Linux build of brickwald-account-service
#   KEY_FILE        the release key the Windows build trusts (its dev-release.key)
#   SHOTS_DIR       where the screenshots are kept (default: removed with the rest)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/fail-loudly.sh"
launcher=$1
game=$2
service=$3
key=$4
port=$5
shots=${6:-}
: "${WINEPREFIX:?run by scripts/test-windows.sh}" "${DISPLAY:?run on a display}"

work=$(mktemp -d "${TMPDIR:-/tmp}/bw-play-road.XXXXXX")
service_pid=""
launcher_pid=""
cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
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
# The launcher's top-level window: Wine names the X window after the Windows one.
find_window() {
  timeout "${1:-60}" xdotool search --sync --onlyvisible --name "Brickwald Launcher" 2>/dev/null |
    head -n1 || true
}
# Alt+F4 on the focused window: Wine turns it into the Windows close command.
close_window() {
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" alt+F4
}

step "serving sample Windows releases on 127.0.0.1:$port"
"$here/../../tools/account-service/make-sample-releases.sh" "$work/releases" "$game" windows-x64 \
  >/dev/null
start_service "$service" --port "$port" --releases "$work/releases" --key "$key" \
  --auto-approve Player

use_standin_browser

# The game's arguments make its run end with exit code 3 after a line of output.
mkdir -p "$data"
cat >"$data/launcher_profiles.txt" <<PROFILES
selectedProfile:Brickwald
profile:Brickwald
args:--lines 2 --exit 3
visibility:keep
PROFILES

# Starts the launcher on the data folder with the renderer $1 and finds its window.
start_launcher() {
  wine "$launcher" --dir "$(winepath -w "$data")" --size 960 600 --gui 2 --renderer "$1" \
    >"$work/launcher-$1.out" 2>&1 &
  launcher_pid=$!
  window=$(find_window 90)
  [ -n "$window" ] || fail "no launcher window with --renderer $1"
}

step "starting the launcher (software renderer)"
start_launcher software
# Positions are in pixels of the 960 x 600 window at GUI scale 2 (480 x 300 units).
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
# The window exists before the first frame; the start-up work is logged once it is done.
wait_log "Brickwald Launcher" 90
sleep 2
screenshot software-start

step "Play while signed out: the sign-in screen, then the browser"
# Play: the button is 120 x 28 units at x 180, y 251.
click 480 530
sleep 1
screenshot software-sign-in
xdotool key --window "$window" Return
wait_log "Logged in as Player" 90
grep -qE "^(opened|forwarded to): http://127.0.0.1:$port/" "$work/browser.log" || fail "the browser was not opened on the service"

step "the newest release installed (in the background from the start) and started"
wait_log "Verified brickwald-1.2.0-windows-x64.zip (SHA-512 matches the signed release entry)" 120
wait_log "Brickwald 1.2.0 is installed, ready to play" 120
wait_log "versions\\1.2.0\\brickwald.exe --lines 2 --exit 3" 60
[ -f "$data/versions/1.2.0/brickwald.exe" ] || fail "no brickwald.exe in the versions folder"
wait_log "line 2" 60
# Signed in: the game got a player certificate for the identity key of its folder.
log_has "certificate: names this folder's identity" || fail "the game got no certificate for its identity"
wait_log "Brickwald crashed (exit code 3)" 60
sleep 1
screenshot software-crash

step "a second launcher on the same data folder brings the first forward"
status=0
timeout 120 wine "$launcher" --dir "$(winepath -w "$data")" >"$work/second.out" 2>&1 || status=$?
[ "$status" = 0 ] || fail "the second launcher ended with $status: $(cat "$work/second.out")"
wait_log "Another launcher was started on this data folder and asked this one to show" 30
kill -0 "$launcher_pid" 2>/dev/null || fail "the first launcher ended"

step "closing the launcher"
close_window
for _ in $(seq 150); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$launcher_pid" 2>/dev/null; then fail "the launcher did not end when closed"; fi
launcher_pid=""

step "the d3d11 renderer draws too"
start_launcher d3d11
for _ in $(seq 300); do
  [ "$(grep -c "Renderer: " "$log_file")" -ge 2 ] && break
  log_has "Could not start the renderer" && break
  sleep 0.2
done
renderer=$(grep "Renderer: " "$log_file" | tail -n1)
case $renderer in
  *"Renderer: direct3d11"*) ;;
  *) fail "asked for d3d11, the launcher says: ${renderer:-nothing}" ;;
esac
sleep 2
screenshot d3d11-start
close_window
for _ in $(seq 150); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.2; done
launcher_pid=""
echo "Windows Play road passed"
