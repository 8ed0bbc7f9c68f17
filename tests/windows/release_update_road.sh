#!/usr/bin/env bash
# A made release reaches a player on Windows: a 1.4.0 Windows launcher (Release, built with the
# stand-in service at http://127.0.0.1:PORT and the release key's public half) finds the
# windows-x64 entry of a release made by scripts/make-release.sh on a stand-in service that serves
# the output folder as it is (--published), downloads and verifies it, swaps its program and
# restarts into the new version; the program in place is then the one in the release's archive.
#
# Runs inside scripts/test-windows.sh (its Wine prefix, wineserver and virtual display).
# Usage: release_update_road.sh LAUNCHER_1_4_0 RELEASE_DIR VERSION SERVICE PORT
#   RELEASE_DIR  make-release.sh's output, made with --download-base http://127.0.0.1:PORT/published
#   SERVICE      the Linux build of brickwald-account-service
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../scripts/lib/fail-loudly.sh"
launcher_140=$1
release=$2
version=$3
service=$4
port=$5
: "${WINEPREFIX:?run by scripts/test-windows.sh}"

work=$(mktemp -d "${TMPDIR:-/tmp}/bw-release-road.XXXXXX")
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
data=$work/data
mkdir -p "$data"
log_file=$data/launcher_log.txt
fail() {
  echo "FAILED: $*" >&2
  for file in "$data"/launcher_log*.txt "$work/run.out" "$work/service.log"; do
    [ -f "$file" ] && { echo "--- $file ---" >&2; cat "$file" >&2; }
  done
  exit 1
}
. "$here/../support/road_lib.sh"

step "a 1.4.0 Windows launcher updates itself to the made release $version"
start_service "$service" --port "$port" --published "$release"
mkdir -p "$work/app" "$work/expected"
cp "$launcher_140" "$work/app/brickwald-launcher.exe"
python3 -m zipfile -e "$release/brickwald-launcher-$version-windows-x64.zip" "$work/expected"
export BRICKWALD_LAUNCHER_HEADLESS=30
run "$work/app/brickwald-launcher.exe" --dir "$(win "$data")" --no-install
[ "$status" = 0 ] || fail "the 1.4.0 launcher ended with $status"
wait_log "The launcher updated itself to $version" 120
log_has "Brickwald Launcher $version (windows-x64)" || fail "the new launcher did not start"
cmp -s "$work/app/brickwald-launcher.exe" "$work/expected/brickwald-launcher.exe" ||
  fail "the program in place is not the released one"
wait_no_launcher 60
echo "release_update_road.sh: passed" >&2
