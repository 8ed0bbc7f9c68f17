#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the threaded tests with ThreadSanitizer and runs them; then cross-builds the Windows
# programs and runs their tests under Wine.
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

# The Windows build (MinGW-w64, libraries cross-built once from Debian's source packages and kept
# in a cache folder) and its tests under Wine. BRICKWALD_WINDOWS=0 leaves it out.
if [ "${BRICKWALD_WINDOWS:-1}" != 0 ]; then
  scripts/test-windows.sh
fi
