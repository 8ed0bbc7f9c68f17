#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: the emulator of the Windows toolchain, so
# that ctest and GoogleTest's test discovery work unchanged, in the environment of
# scripts/lib/wine-env.sh (Wine quiet, a UTF-8 locale).
#
# The program's output is collected in files and written out when it ends, with "\r\n" turned
# into "\n" (test lists then read as on Linux): Wine's background processes (services, the
# console host) inherit the standard handles and would otherwise keep a pipe open after the
# program has ended.
#
# Uses $WINEPREFIX when set (scripts/test-windows.sh makes one per run and keeps its wineserver
# up); otherwise a fresh prefix in a temporary folder, removed when the program ends.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/fail-loudly.sh"

. "$(dirname "${BASH_SOURCE[0]}")/lib/wine-env.sh"
output=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-wine-out.XXXXXX")
own_prefix=""
if [ -z "${WINEPREFIX:-}" ]; then
  own_prefix=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-wine.XXXXXX")
  export WINEPREFIX=$own_prefix
fi
cleanup() {
  if [ -n "$own_prefix" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$own_prefix"
  fi
  rm -rf "$output"
}
trap cleanup EXIT

# The program's own exit status, failure included, is this script's.
status=0
wine "$@" >"$output/out" 2>"$output/err" </dev/null || status=$?
tr -d '\r' <"$output/out"
tr -d '\r' <"$output/err" >&2
exit $status
