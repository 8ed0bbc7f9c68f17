#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test;
# then builds the threaded tests with ThreadSanitizer and runs them; then cross-builds the Windows
# programs and runs their tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/fail-loudly.sh
step "installing the packages the tests need"
scripts/setup.sh test

jobs=$(nproc)
step "building with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=address,undefined -DBRICKWALD_BENCH=OFF
cmake --build build/asan -j "$jobs"
step "running the tests built with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "building the threaded tests with ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=thread -DBRICKWALD_BENCH=OFF -DBRICKWALD_TEST_LABEL=threads
cmake --build build/tsan -j "$jobs"
step "running the threaded tests with ThreadSanitizer"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads

# The Windows build (MinGW-w64, libraries cross-built once from Debian's source packages and kept
# in a cache folder) and its tests under Wine. BRICKWALD_WINDOWS=0 leaves it out.
if [ "${BRICKWALD_WINDOWS:-1}" != 0 ]; then
  step "building the Windows programs and running their tests under Wine"
  BRICKWALD_HOST_SERVICE=$PWD/build/asan/tools/account-service/brickwald-account-service \
    scripts/test-windows.sh
fi
