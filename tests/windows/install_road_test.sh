#!/usr/bin/env bash
# The shipped Windows launcher's own roads under Wine, on the Release programs (a GUI program with
# its resources), run without a window (BRICKWALD_LAUNCHER_HEADLESS) as a player's launcher runs
# them before and after its window:
# - the programs are the shipped kind: subsystem 2, the icon group, the version information, the
#   manifest and the font licence as RCDATA 2 (windows_probe program);
# - the first start of 1.4.0 from the Downloads folder installs it in the per-user programs
#   folder with the Apps entry (DisplayIcon = program,0) and both shortcuts (their icon the
#   installed program, index 0), starts the installed copy and exits 0; the installed copy
#   started with --install only refreshes the entry (a deleted Start Menu shortcut comes back, a
#   deleted desktop one does not); 1.5.0 --install updates the install; the older copy then hands
#   over to the newer installed one; --uninstall --yes removes the entry, the shortcuts and the
#   program folder once it has ended, and nothing else of the user's folders;
# - a 1.4.0 launcher finds a signed 1.5.0 windows-x64 launcher release on the stand-in service,
#   downloads and verifies it, renames the running program aside, puts the new one in place,
#   restarts into 1.5.0, and the later clean-up removes the old program; a start under the
#   ".old" name that finds the program's own name missing (a swap cut short between its renames)
#   puts the program back.
#
# Runs inside scripts/test-windows.sh (its Wine prefix, wineserver and virtual display).
# Usage: install_road_test.sh LAUNCHER_1_4_0 LAUNCHER_1_5_0 PROBE SERVICE KEY_FILE PORT
#   LAUNCHER_1_4_0, LAUNCHER_1_5_0  the Release launcher programs of those versions, built with
#                                   the account server http://127.0.0.1:PORT and KEY_FILE's
#                                   public half as their release key
#   PROBE                           windows_probe.exe (tests/windows)
#   SERVICE                         the Linux build of brickwald-account-service
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
. "$source_dir/scripts/lib/fail-loudly.sh"
launcher_140=$1
launcher_150=$2
probe=$3
service=$4
key=$5
port=$6
: "${WINEPREFIX:?run by scripts/test-windows.sh}"

work=$(mktemp -d "${TMPDIR:-/tmp}/bw-install-road.XXXXXX")
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A data folder named outside ASCII: its name reaches the installed copy through the hand-over
# and the new program through the restart.
data="$work/Spielstände ü"
mkdir -p "$data"
log_file="$data/launcher_log.txt"
fail() {
  echo "FAILED: $*" >&2
  echo "--- launcher logs ---" >&2
  cat "$data"/launcher_log*.txt >&2 2>/dev/null || true
  echo "--- last program output ---" >&2
  cat "$work/run.out" >&2 2>/dev/null || true
  echo "--- service log ---" >&2
  cat "$work/service.log" >&2 2>/dev/null || true
  exit 1
}
. "$here/../support/road_lib.sh"
logs() { cat "$data"/launcher_log*.txt 2>/dev/null || true; }
wait_log() {
  local seconds=${2:-60} i
  for ((i = 0; i < seconds * 5; i++)); do
    logs | grep -qF -- "$1" && return 0
    sleep 0.2
  done
  fail "the log never said: $1"
}
folder_of() { unix "$(wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r')"; }
registry_value() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brickwald' /v "$1" \
    2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
has_apps_entry() {
  wine reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brickwald' \
    >/dev/null 2>&1
}
# The user's folders, as paths below the profile: Wine's own temporary files are left out, the
# per-user programs folder itself, which belongs to the system (made when first asked for), and
# the Unix desktop entry that Wine's menu builder makes beside a desktop shortcut (Wine's own).
list_profile() {
  (cd "$profile" && find . -path ./AppData/Local/Temp -prune -o -path ./Temp -prune -o -print |
    grep -vxF -e ./AppData/Local/Programs -e ./Desktop/Brickwald.desktop | sort)
}

step "the Release programs are the shipped kind"
for pair in "$launcher_140 1.4.0" "$launcher_150 1.5.0"; do
  set -- $pair
  run "$probe" program "$(win "$1")" "$2" "$(win "$source_dir/assets/fonts/OFL.txt")"
  [ "$status" = 0 ] || fail "$1 is not the shipped kind: $(cat "$work/run.out")"
done

profile=$(folder_of USERPROFILE)
[ -d "$profile" ] || fail "no user profile folder ($profile)"
# A new Wine prefix links Desktop and Downloads to the Unix home folder: made folders of the
# prefix's own, so that the shortcuts of this test never reach the home of the user running it.
for name in Desktop Downloads; do
  if [ -L "$profile/$name" ]; then rm "$profile/$name"; fi
  mkdir -p "$profile/$name"
done
programs=$(folder_of LOCALAPPDATA)/Programs/Brickwald
installed="$programs/brickwald-launcher.exe"
menu_shortcut="$(folder_of APPDATA)/Microsoft/Windows/Start Menu/Programs/Brickwald.lnk"
desktop_shortcut="$profile/Desktop/Brickwald.lnk"
has_apps_entry && fail "an Apps entry of Brickwald is there before the install"
before=$(list_profile)

step "the first start from the Downloads folder installs the launcher and starts the installed copy"
download="$profile/Downloads/brickwald-launcher.exe"
cp "$launcher_140" "$download"
export BRICKWALD_LAUNCHER_HEADLESS=4
run "$download" --dir "$(win "$data")" --offline
[ "$status" = 0 ] || fail "the first start ended with $status"
# The first start never opens the log: a log means that the installed copy ran.
wait_log "Brickwald Launcher 1.4.0 (windows-x64)"
wait_no_launcher
cmp -s "$installed" "$launcher_140" || fail "the installed program is not the 1.4.0 program"
cmp -s "$programs/Brickfont-OFL.txt" "$source_dir/assets/fonts/OFL.txt" ||
  fail "the licence beside the installed program is not the font licence"
installed_w=$(win "$installed")
[ "$(registry_value DisplayIcon)" = "$installed_w,0" ] ||
  fail "DisplayIcon is \"$(registry_value DisplayIcon)\", not \"$installed_w,0\""
[ "$(registry_value DisplayVersion)" = 1.4.0 ] || fail "DisplayVersion is not 1.4.0"
[ "$(registry_value UninstallString)" = "\"$installed_w\" --uninstall" ] ||
  fail "UninstallString is \"$(registry_value UninstallString)\""
for shortcut in "$menu_shortcut" "$desktop_shortcut"; do
  [ -f "$shortcut" ] || fail "no shortcut $shortcut"
  run "$probe" shortcut "$(win "$shortcut")"
  said "target=$installed_w" || fail "$shortcut leads elsewhere: $(cat "$work/run.out")"
  said "icon=$installed_w,0" || fail "$shortcut has another icon: $(cat "$work/run.out")"
done
echo "Wine keeps no alternate data streams on its folders: the downloaded-file mark" \
     "(Zone.Identifier) that the install removes cannot be placed or seen here"

step "the installed copy only refreshes its entry: the Start Menu shortcut comes back, the desktop one does not"
rm -f "$menu_shortcut" "$desktop_shortcut"
run "$installed" --install --dir "$(win "$data")"
[ "$status" = 0 ] || fail "--install of the installed copy ended with $status"
[ -f "$menu_shortcut" ] || fail "the Start Menu shortcut did not come back"
[ ! -e "$desktop_shortcut" ] || fail "the deleted desktop shortcut came back"
cmp -s "$installed" "$launcher_140" || fail "the installed program changed"

step "1.5.0 --install updates the install; the older copy then hands over to it"
run "$launcher_150" --install --dir "$(win "$data")"
[ "$status" = 0 ] || fail "--install of 1.5.0 ended with $status"
said "Updating the installed launcher from 1.4.0 to 1.5.0" || fail "no update said: $(cat "$work/run.out")"
cmp -s "$installed" "$launcher_150" || fail "the installed program is not the 1.5.0 program"
[ "$(registry_value DisplayVersion)" = 1.5.0 ] || fail "DisplayVersion is not 1.5.0"
rm -f "$data"/launcher_log*.txt
run "$download" --dir "$(win "$data")" --offline
[ "$status" = 0 ] || fail "the older copy ended with $status"
wait_log "Brickwald Launcher 1.5.0 (windows-x64)"
wait_no_launcher
logs | grep -qF "Brickwald Launcher 1.4.0" && fail "the older copy ran instead of handing over"
cmp -s "$installed" "$launcher_150" || fail "the hand-over changed the install"

step "--uninstall --yes removes what the install made, once it has ended, and nothing else"
rm -f "$download"
run "$installed" --uninstall --yes --dir "$(win "$data")"
[ "$status" = 0 ] || fail "--uninstall --yes ended with $status"
said "The Brickwald launcher is uninstalled. Your worlds are still in $(win "$data")." ||
  fail "the uninstall said: $(cat "$work/run.out")"
for ((i = 0; i < 600; i++)); do [ -e "$programs" ] || break; sleep 0.2; done
[ ! -e "$programs" ] || fail "the program folder is still there 2 minutes after the uninstall"
has_apps_entry && fail "the Apps entry is still there"
after=$(list_profile)
if [ "$before" != "$after" ]; then
  diff <(echo "$before") <(echo "$after") >&2 || true
  fail "the user's folders differ from before the install"
fi

step "a 1.4.0 launcher updates itself to a signed 1.5.0 launcher release"
release="$work/releases/launcher-1.5.0"
mkdir -p "$release/files/windows-x64" "$work/stage"
cat >"$release/release.json" <<'JSON'
{"kind": "launcher", "channel": "release", "version": "1.5.0", "released_at": "2025-06-01T12:00:00Z"}
JSON
cp "$launcher_150" "$work/stage/brickwald-launcher.exe"
(cd "$work/stage" && zip -qX "$release/files/windows-x64/brickwald-launcher-1.5.0-windows-x64.zip" \
  brickwald-launcher.exe)
start_service "$service" --port "$port" --releases "$work/releases" --key "$key"
app="$work/app"
mkdir -p "$app"
cp "$launcher_140" "$app/brickwald-launcher.exe"
rm -f "$data"/launcher_log*.txt
# The restarted launcher runs past its 30-second clean-up of the old program.
export BRICKWALD_LAUNCHER_HEADLESS=40
run "$app/brickwald-launcher.exe" --dir "$(win "$data")" --no-install
[ "$status" = 0 ] || fail "the 1.4.0 launcher ended with $status"
wait_log "The launcher updated itself to 1.5.0" 90
for line in "Updating the launcher from 1.4.0 to 1.5.0" \
            "Launcher 1.5.0 is ready: it starts next time (or restart now)" \
            "Restarting into the new launcher" "Brickwald Launcher 1.5.0 (windows-x64)"; do
  logs | grep -qF -- "$line" || fail "the log never said: $line"
done
cmp -s "$app/brickwald-launcher.exe" "$launcher_150" || fail "the program is not the 1.5.0 program"
# The old program is in use until the old launcher has ended: the new one's clean-up at its
# start, or the one every 30 seconds, removes it.
for ((i = 0; i < 300; i++)); do
  [ -e "$app/brickwald-launcher.old.exe" ] || break
  sleep 0.2
done
wait_no_launcher 60
[ "$(ls -A "$app")" = brickwald-launcher.exe ] ||
  fail "the program's folder holds more than the program: $(ls -A "$app")"
step "a start under the \".old\" name, the program's own name missing, puts the program back"
# As a swap cut short between its two renames leaves it: the running program renamed aside, the
# new one not yet in place.
mv "$app/brickwald-launcher.exe" "$app/brickwald-launcher.old.exe"
rm -f "$data"/launcher_log*.txt
export BRICKWALD_LAUNCHER_HEADLESS=4
run "$app/brickwald-launcher.old.exe" --dir "$(win "$data")" --no-install
[ "$status" = 0 ] || fail "the launcher under the .old name ended with $status"
wait_log "Put the launcher back under its name after an interrupted update"
wait_no_launcher
cmp -s "$app/brickwald-launcher.exe" "$launcher_150" || fail "the program is not back under its name"
[ ! -e "$app/brickwald-launcher.old.exe" ] || fail "the .old program is still there"
echo "Windows install, uninstall and self-update roads passed"
