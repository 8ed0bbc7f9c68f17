#!/usr/bin/env bash
# The launcher program on a virtual display, driven by real X events from xdotool: make a
# profile through "New" (typing its name, Enter to save), open and close the profile list with
# Escape, press Play on the installed sample game, press it again by the keyboard alone (Tab
# through the focus order to Play, then Return), and close the window. What happened is read
# back from the launcher's log and profiles file.
#
# Usage: xdotool_test.sh LAUNCHER SAMPLE_GAME
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/fail-loudly.sh"
launcher=$1
game=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/bw-xdotool.XXXXXX")
xvfb_pid=""
launcher_pid=""
cleanup() {
  [ -z "$launcher_pid" ] || kill "$launcher_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  echo "--- launcher log ---" >&2
  cat "$work/data/launcher_log.txt" >&2 || true
  exit 1
}

# In sanitized builds: D-Bus, which SDL opens, keeps a buffer to the end; not the program's leak.
printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

mkdir -p "$work/data/versions/1.0.0"
cp "$game" "$work/data/versions/1.0.0/brickwald"

# Xvfb picks a free display and writes its number to the pipe.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# 960 x 600 pixels at GUI scale 2: the window is 480 x 300 units and the play bar starts at
# y = 242 units. Positions below are in pixels relative to the window.
"$launcher" --dir "$work/data" --offline --size 960 600 --gui 2 --renderer software \
  >"$work/out.txt" 2>&1 &
launcher_pid=$!
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
key() { xdotool key --delay 60 "$@"; sleep 0.3; }
log_has() { grep -qF -- "$1" "$work/data/launcher_log.txt" 2>/dev/null; }
wait_log() {
  for _ in $(seq 100); do log_has "$1" && return 0; sleep 0.2; done
  fail "the log never said: $1"
}
# Waits until the log holds a line with this text at least N times.
wait_count() {
  for _ in $(seq 100); do
    [ "$(grep -cF -- "$1" "$work/data/launcher_log.txt" 2>/dev/null || true)" -ge "$2" ] && return 0
    sleep 0.2
  done
  fail "the log never said $2 times: $1"
}

window=$(timeout 30 xdotool search --sync --name "Brickwald Launcher" | head -n1 || true)
[ -n "$window" ] || fail "no launcher window"
# The window exists before its renderer and first state are ready (seconds on a busy machine):
# a click before the first frame would land on nothing.
wait_log "Offline: nothing will be fetched"
sleep 1

# "New" (10, y0 + 37, 73, 16), then the name field (row 0 of the editor card at x 262, y 50).
click 93 574
click 710 118
key End $(printf 'BackSpace %.0s' $(seq 11))
xdotool type --delay 60 "Scripted"
sleep 0.3
key Return
wait_log "Saved profile Scripted"

# The profile list opens from the selector; Escape closes it and leaves the page alone.
click 170 534
key Escape
# Play (the button is 120 x 28 units at x 180, y0 + 9).
click 480 530
wait_log "Playing offline"
wait_log "Brickwald closed"

# The keyboard alone. The window comes back when the game closes; then Tab goes from the start
# of the focus order (the navigation's four items, the profile selector, New, Edit) to Play.
sleep 1
key Tab Tab Tab Tab Tab Tab Tab Tab
key Return
wait_count "Playing offline" 2
wait_count "Brickwald closed" 2

# Closing the window ends the launcher, which saves the profiles.
kill -TERM "$launcher_pid"
for _ in $(seq 100); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$launcher_pid" 2>/dev/null; then fail "the launcher did not end"; fi
rc=0
wait "$launcher_pid" || rc=$?
[ "$rc" = 0 ] || { cat "$work/out.txt" >&2; fail "the launcher ended with $rc"; }
launcher_pid=""
grep -qaF "Scripted" "$work/data/launcher_profiles.dat" || fail "profile not saved"
echo "xdotool road passed"
