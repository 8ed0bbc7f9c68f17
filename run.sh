#!/usr/bin/env bash
# Builds the launcher against the local stand-in account service and runs it.
#
#   ./run.sh [LAUNCHER OPTIONS]   serves sample releases that pack the sample game (zip and
#                                 tar.gz, release and snapshot channels) on 127.0.0.1:PORT, runs
#                                 the launcher with its data in build/run/demo-data, and stops
#                                 the service when the launcher ends
#   ./run.sh --release-demo       the release tool on a small sample: a key, two signed entries,
#                                 a manifest, and the launcher's own check of it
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

step "running the launcher"
status=0
"$build/src/app/brickwald-launcher" --dir "$build/demo-data" "$@" || status=$?
exit "$status"
