#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 (preset "windows", into build/windows) and runs the
# test suite under Wine, the window tests on a virtual display (Xvfb). The cross-built libraries come from scripts/windows-deps.sh (built once
# per package version, kept in a cache folder outside the checkout). Each run has its own Wine
# prefix in a temporary folder, removed at the end. The WinHTTP tests talk to a small server on
# 127.0.0.1 (tests/net/winhttp_server.py) that this script runs for them; the tests that start
# the stand-in account service as a child of their own have it started for them on Linux by
# tests/windows/service_host.py (a Windows program cannot start a Linux one). Last, the Windows
# launcher's whole Play road (tests/windows/play_road_test.sh) against the stand-in account
# service built for Linux: the test build's launcher talks to http://127.0.0.1:PORT.
#
# Then the shipped program: the launcher built as Release (build/windows-release, a GUI program
# with its resources, as 1.4.0 and 1.5.0 with a release key made for the run) on its own roads:
# the first start from a download folder, the install, the hand-over, the uninstall and the
# self-update (tests/windows/install_road_test.sh), the file dialog and the display's scale
# (tests/windows/window_road_test.sh). And a Windows launcher release made by
# scripts/make-release.sh: a 1.4.0 launcher updates itself to it (tests/windows/
# release_update_road.sh), and scripts/rebuild-release.sh builds it again and compares.
#
# Environment: BRICKWALD_JOBS (parallel jobs, default 2); BRICKWALD_WINDOWS_TEST_PORT (the
# account service's port for the roads, default 47619); BRICKWALD_HOST_BUILD (a Linux build
# folder holding brickwald-account-service and brickwald-release already built, such as
# test.sh's; otherwise they are built in build/host).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/fail-loudly.sh
jobs=${BRICKWALD_JOBS:-2}

# The WinHTTP tests are sent from 127.0.0.1 to "localhost", which Wine looks up through the
# system's resolver (curl, on Linux, knows the name itself). A system without /etc/hosts (a bare
# debootstrap tree) cannot find it: said now rather than as a failed test after the builds.
if ! getent hosts localhost >/dev/null; then
  echo "test-windows.sh: the name localhost does not resolve (getent hosts localhost finds" \
       "nothing); the WinHTTP tests need it: add \"127.0.0.1 localhost\" to /etc/hosts" >&2
  exit 1
fi

step "preparing the Windows toolchain and libraries"
BRICKWALD_WINDOWS_DEPS=$(scripts/windows-deps.sh)
export BRICKWALD_WINDOWS_DEPS

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-wine.XXXXXX")
export WINEPREFIX
. scripts/lib/wine-env.sh
server_pid=""
host_pid=""
xvfb_pid=""
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  [ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
step "starting Wine and its virtual display"
# The window tests draw on Wine's desktop, which lives on a virtual X display of their own.
display_file="$WINEPREFIX/display"
exec 3> >(cat >"$display_file")
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(head -n1 "$display_file")"
export DISPLAY
# One wineserver for every Windows program of the run (the release tool at build time, then the
# tests), kept up between them; the prefix is made once, and Wine's services started now (not by
# the first program, whose output pipes they would keep open).
wineserver -p
wine wineboot --init >/dev/null 2>&1 </dev/null

port=${BRICKWALD_WINDOWS_TEST_PORT:-47619}
host=${BRICKWALD_HOST_BUILD:-}
if [ -z "$host" ]; then
  step "building the stand-in account service and the release tool for Linux"
  cmake -S . -B build/host -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRICKWALD_TESTS=OFF \
    -DBRICKWALD_BENCH=OFF >/dev/null
  nice -n 10 cmake --build build/host -j "$jobs" --target brickwald-account-service \
    brickwald-release
  host=$PWD/build/host
fi
service=$host/tools/account-service/brickwald-account-service
release_tool=$host/tools/release/brickwald-release

step "building the Windows programs"
# The test build's launcher uses the stand-in service on 127.0.0.1 (a build setting).
cmake --preset windows -DBRICKWALD_API_URL="http://127.0.0.1:$port" \
  -DBRICKWALD_WEB_URL="http://127.0.0.1:$port" -DBRICKWALD_WEB_NAME="127.0.0.1:$port"
nice -n 10 cmake --build --preset windows -j "$jobs"
step "running the Windows tests under Wine"
# The WinHTTP tests' server runs on Linux; the Windows programs reach it on 127.0.0.1.
/usr/bin/python3 tests/net/winhttp_server.py "$WINEPREFIX/http-port" &
server_pid=$!
for _ in $(seq 100); do [ -f "$WINEPREFIX/http-port" ] && break; sleep 0.1; done
BRICKWALD_TEST_HTTP_PORT=$(cat "$WINEPREFIX/http-port")
export BRICKWALD_TEST_HTTP_PORT
# The stand-in account service for the tests that start it as their child (sign-in, releases,
# skins): started on Linux, each time with the test's own arguments, by this helper.
/usr/bin/python3 tests/windows/service_host.py "$service" "$WINEPREFIX/service-host-port" &
host_pid=$!
for _ in $(seq 100); do [ -f "$WINEPREFIX/service-host-port" ] && break; sleep 0.1; done
[ -f "$WINEPREFIX/service-host-port" ] || { echo "service_host.py did not start" >&2; exit 1; }
BRICKWALD_TEST_SERVICE_HOST="http://127.0.0.1:$(cat "$WINEPREFIX/service-host-port")"
export BRICKWALD_TEST_SERVICE_HOST

# Now and then Wine fails to start a program at all (it ends at once, with no output); such a
# test is run once more, and only a test that fails twice counts as failed.
ctest --preset windows -j "$jobs" --repeat until-pass:2

step "the Windows launcher's Play road under Wine"
shots=$PWD/build/windows/play-road-shots
rm -rf "$shots"
tests/windows/play_road_test.sh build/windows/src/app/brickwald-launcher.exe \
  build/windows/tools/sample-game/brickwald.exe "$service" build/windows/dev-release.key "$port" \
  "$shots"
echo "Screenshots of the d3d11 and software renderers: $shots"

step "building the shipped Windows launcher (Release) as 1.4.0 and 1.5.0"
# A release key of the run's own: the Release build refuses to configure without one, and the
# stand-in service signs the 1.5.0 launcher release with it. Made once per build folder; its
# public half is kept beside it.
road_key=$PWD/build/windows-release/road-release.key
road_public=$PWD/build/windows-release/road-release.public
mkdir -p build/windows-release
if [ ! -s "$road_key" ] || [ ! -s "$road_public" ]; then
  rm -f "$road_key"
  "$release_tool" keygen "$road_key" --key-id 9 >"$road_public"
fi
cmake --preset windows-release -DBRICKWALD_LAUNCHER_VERSION=1.4.0 \
  -DBRICKWALD_LAUNCHER_NEXT_VERSION=1.5.0 \
  -DBRICKWALD_RELEASE_KEY_ID="$(sed -n 's/^key_id //p' "$road_public")" \
  -DBRICKWALD_RELEASE_PUBLIC_KEY="$(sed -n 's/^public //p' "$road_public")" \
  -DBRICKWALD_API_URL="http://127.0.0.1:$port" -DBRICKWALD_WEB_URL="http://127.0.0.1:$port" \
  -DBRICKWALD_WEB_NAME="127.0.0.1:$port" >/dev/null
nice -n 10 cmake --build build/windows-release -j "$jobs" --target brickwald-launcher \
  brickwald-launcher-next
release_launcher=build/windows-release/src/app/brickwald-launcher.exe
probe=build/windows/tests/windows/windows_probe.exe
step "the shipped Windows launcher's install, uninstall and self-update roads under Wine"
tests/windows/install_road_test.sh "$release_launcher" \
  build/windows-release/src/app/brickwald-launcher-next.exe "$probe" "$service" "$road_key" "$port"
step "a Windows launcher release made by scripts/make-release.sh, and a 1.4.0 launcher updating to it"
made_release=$PWD/build/windows-release/made-release
made_work=$PWD/build/windows-release/made-release-work
rm -rf "$made_release" "$made_work"
scripts/make-release.sh --systems windows --tool "$release_tool" --version 1.6.0 --key "$road_key" \
  --download-base "http://127.0.0.1:$port/published" --service "http://127.0.0.1:$port" \
  --out "$made_release" --work "$made_work"
rm -rf "$made_work"
tests/windows/release_update_road.sh "$release_launcher" "$made_release" 1.6.0 "$service" "$port"
step "the Windows launcher release built again by scripts/rebuild-release.sh, compared"
scripts/rebuild-release.sh --release "$made_release" --tool "$release_tool" \
  --public "$(sed -n 's/^public //p' "$road_public")" --service "http://127.0.0.1:$port"
step "the shipped Windows launcher's file dialog and display scale under Wine"
road_shots=$PWD/build/windows-release/road-shots
rm -rf "$road_shots"
tests/windows/window_road_test.sh "$release_launcher" "$probe" "$service" "$road_key" "$port" \
  "$road_shots"
echo "Screenshots of the file dialog and of the window at 144 DPI: $road_shots"
