#!/usr/bin/env bash
# Builds the launcher's programs and runs the release tool on a small sample: a key, two signed
# entries, a manifest, and the launcher's own check of it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh run
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKWALD_TESTS=OFF \
  -DBRICKWALD_BENCH=OFF
cmake --build build/run
exec scripts/release-demo.sh build/run/tools/release/brickwald-release
