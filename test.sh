#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the threaded tests with ThreadSanitizer and runs them. With BRICKWALD_WINDOWS=1 it
# also cross-builds the Windows programs and runs their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test

jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=address,undefined -DBRICKWALD_BENCH=OFF
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=thread -DBRICKWALD_BENCH=OFF -DBRICKWALD_TEST_LABEL=threads
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads

# The Windows build and its tests under Wine: BRICKWALD_WINDOWS=1 ./test.sh (or
# scripts/test-windows.sh alone). Not yet part of the default run: the newest programs have not
# been checked in the cross build.
if [ "${BRICKWALD_WINDOWS:-0}" = 1 ]; then
  scripts/test-windows.sh
fi
