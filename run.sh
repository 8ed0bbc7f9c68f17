#!/usr/bin/env bash
# Builds the launcher against the local stand-in account service and runs it.
#
#   ./run.sh [LAUNCHER OPTIONS]   serves sample releases that pack the sample game (zip and
#                                 tar.gz, release and snapshot channels) on 127.0.0.1:PORT, runs
#                                 the launcher with its data in build/run/demo-data, and stops
#                                 the service when the launcher ends
#   ./run.sh --release-demo       the release tool on a small sample: a key, two signed entries,
#                                 a manifest, and the launcher's own check of it
#   ./run.sh --self-update        the launcher's own update: a launcher built as 1.4.0 finds the
#                                 same sources built as 1.5.0 on the service, downloads, checks
#                                 and swaps it, and restarts into it (its own build folder
#                                 build/run-update, and a temporary home there: your own
#                                 folders are never touched)
#
# PORT is 47615 (BRICKWALD_DEMO_PORT changes it); the launcher is built with that address, so the
# build setting stays the same from run to run.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/fail-loudly.sh
port=${BRICKWALD_DEMO_PORT:-47615}
build=build/run

step "installing the packages the launcher needs"
scripts/setup.sh run
step "building the launcher"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKWALD_TESTS=OFF \
  -DBRICKWALD_BENCH=OFF -DBRICKWALD_API_URL="http://127.0.0.1:$port" \
  -DBRICKWALD_WEB_URL="http://127.0.0.1:$port" -DBRICKWALD_WEB_NAME="127.0.0.1:$port"

if [ "${1:-}" = --release-demo ]; then
  cmake --build "$build" --target brickwald-release
  step "showing the release tool"
  exec scripts/release-demo.sh "$build/tools/release/brickwald-release"
fi

self_update=0
if [ "${1:-}" = --self-update ]; then
  shift
  self_update=1
  build=build/run-update
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKWALD_TESTS=OFF \
    -DBRICKWALD_BENCH=OFF -DBRICKWALD_API_URL="http://127.0.0.1:$port" \
    -DBRICKWALD_WEB_URL="http://127.0.0.1:$port" -DBRICKWALD_WEB_NAME="127.0.0.1:$port" \
    -DBRICKWALD_LAUNCHER_VERSION=1.4.0 -DBRICKWALD_LAUNCHER_NEXT_VERSION=1.5.0
  cmake --build "$build" --target brickwald-launcher-next
fi

cmake --build "$build" --target brickwald-launcher brickwald-account-service sample_game

step "starting the account service with sample releases"
releases="$PWD/$build/demo-releases"  # absolute: the script packs from other folders
rm -rf "$releases"
tools/account-service/make-sample-releases.sh "$releases" "$build/tools/sample-game/brickwald" \
  >/dev/null

service_log="$build/demo-service.log"
"$build/tools/account-service/brickwald-account-service" --port "$port" --releases "$releases" \
  --state "$build/demo-state" --auto-approve Player >"$service_log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; wait "$service" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "^listening on " "$service_log" && break
  kill -0 "$service" 2>/dev/null || { cat "$service_log" >&2; exit 1; }
  sleep 0.1
done
grep -q "^listening on " "$service_log" || { echo "The account service did not start." >&2; exit 1; }
echo "Account service on http://127.0.0.1:$port (log: $service_log)"

launcher="$build/src/app/brickwald-launcher"
extra=()
if [ "$self_update" = 1 ]; then
  # The 1.5.0 launcher, packed as a signed launcher release; the 1.4.0 one runs from its own
  # folder (which it may rewrite) with HOME and the XDG folders inside the build folder.
  stage="$build/demo-stage"
  rm -rf "$stage" "$build/demo-app" && mkdir -p "$stage" "$build/demo-app"
  cp "$build/src/app/brickwald-launcher-next" "$stage/brickwald-launcher"
  mkdir -p "$releases/launcher-1.5.0/files/linux-x64"
  printf '{"kind": "launcher", "channel": "release", "version": "1.5.0", "title": "Launcher 1.5.0"}\n' \
    >"$releases/launcher-1.5.0/release.json"
  tar -czf "$releases/launcher-1.5.0/files/linux-x64/brickwald-launcher-1.5.0.tar.gz" \
    -C "$stage" brickwald-launcher
  cp "$build/src/app/brickwald-launcher" "$build/demo-app/brickwald-launcher"
  launcher="$build/demo-app/brickwald-launcher"
  extra=(--no-install)  # update in place rather than install into the temporary home first
  home="$PWD/$build/demo-home"
  mkdir -p "$home"
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
  echo "Launcher 1.4.0 in $build/demo-app; it updates itself to 1.5.0 and restarts (see its log page)."
fi

step "running the launcher"
status=0
"$launcher" --dir "$build/demo-data" "${extra[@]}" "$@" || status=$?
if [ "$self_update" = 1 ]; then
  # The restarted launcher runs on by itself; the service stays until it has ended.
  while pgrep -f "^$PWD/$build/demo-app/brickwald-launcher" >/dev/null 2>&1 ||
        pgrep -f "^$build/demo-app/brickwald-launcher" >/dev/null 2>&1; do
    sleep 1
  done
fi
exit "$status"
