# shellcheck shell=bash
# What the road scripts (a launcher driven end to end by a shell script, under Wine or on Linux)
# share. Sourced after the script has defined fail (which prints what it knows and exits), made its
# $work folder and named its launcher's $log_file.

# start_service SERVICE ARGS...: starts the stand-in account service (a Linux program) in the
# background with ARGS, its output in $work/service.log, sets service_pid and returns once it
# listens.
start_service() {
  local program=$1
  shift
  "$program" "$@" >"$work/service.log" 2>&1 &
  service_pid=$!
  for _ in $(seq 100); do
    grep -q "^listening on " "$work/service.log" && return 0
    kill -0 "$service_pid" 2>/dev/null || fail "the account service did not start"
    sleep 0.1
  done
  fail "the account service did not say that it listens"
}

# use_standin_browser: the system browser as Wine opens it (winebrowser runs xdg-open) becomes a
# stand-in that follows the sign-in page's redirects into the launcher's listener with curl, as a
# person approving the page would. A page the launcher wrote for the browser (a local file that
# forwards to the sign-in address) is followed to the address it forwards to. What it opened is
# in $work/browser.log.
use_standin_browser() {
  mkdir -p "$work/bin"
  cat >"$work/bin/xdg-open" <<BROWSER
#!/bin/sh
echo "opened: \$1" >>"$work/browser.log"
target=\$1
case \$target in
  file://*|/*)
    file=\${target#file://}
    target=\$(grep -o 'https\\?://[^"'"'"' <>]*' "\$file" | head -n1 | sed 's/&amp;/\\&/g')
    echo "forwarded to: \$target" >>"$work/browser.log" ;;
esac
exec curl -sS -L --max-time 30 -o /dev/null "\$target" >>"$work/browser.log" 2>&1
BROWSER
  chmod 755 "$work/bin/xdg-open"
  export PATH="$work/bin:$PATH"
}

# Windows paths as Wine sees them, and back.
win() { winepath -w "$1" 2>/dev/null; }
unix() { winepath -u "$1" 2>/dev/null; }
# run PROGRAM ARGS...: runs a Windows program under Wine, its output (line ends made \n) in
# $work/run.out; sets $status.
run() {
  status=0
  wine "$@" >"$work/run.out" 2>&1 </dev/null || status=$?
  tr -d '\r' <"$work/run.out" >"$work/run.txt"
  mv "$work/run.txt" "$work/run.out"
}
said() { grep -qF -- "$1" "$work/run.out"; }
# Waits until no launcher program runs (a started copy is not our child).
wait_no_launcher() {
  local i
  for ((i = 0; i < ${1:-60} * 5; i++)); do
    # Wine's processes: the program started from here, or by a launcher (a Windows path).
    ps -eo args | grep -E '^(/usr/lib/wine/|[A-Za-z]:\\)' | grep -q 'brickwald-launcher' ||
      return 0
    sleep 0.2
  done
  fail "a launcher is still running"
}
log_has() { grep -qF -- "$1" "$log_file" 2>/dev/null; }

# wait_log TEXT [SECONDS]: waits until the launcher's log holds TEXT (60 seconds by default).
wait_log() {
  local seconds=${2:-60} i
  for ((i = 0; i < seconds * 5; i++)); do log_has "$1" && return 0; sleep 0.2; done
  fail "the log never said: $1"
}

# screenshot NAME [WINDOW]: keeps a picture of WINDOW (default $window) as $shots/NAME.png when
# $shots is set. The whole screen, cut to the window: a 3D renderer draws into a child window of
# Wine's own that a capture of the launcher's window alone would miss.
screenshot() {
  [ -n "${shots:-}" ] || return 0
  mkdir -p "$shots"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "${2:-$window}")"
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" \
    -height "$HEIGHT" | pnmtopng >"$shots/$1.png"
}
