# shellcheck shell=bash
# What the Windows road scripts share. Sourced after the script has defined fail (which prints
# what it knows and exits) and made its $work folder.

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
