#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks too) and
# runs every test; then builds the threaded tests with ThreadSanitizer and runs them; builds the
# fuzz targets where clang is installed; then cross-builds the Windows programs and runs their
# tests under Wine.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/lib/fail-loudly.sh
step "installing the packages the tests need"
scripts/setup.sh test

# Every C++ file as .clang-format makes it, checked first: it takes seconds, the builds minutes.
# BRICKWALD_FORMAT_CHECK=0 leaves it out.
if [ "${BRICKWALD_FORMAT_CHECK:-1}" != 0 ]; then
  scripts/check-format.sh
fi

jobs=$(nproc)
# The Windows toolchain, Wine and the Windows libraries (scripts/windows-deps.sh) are prepared in
# the background while the Linux builds and tests run: their downloads wait on the network, and
# their compiling runs at a lower priority, in the gaps the Linux steps leave. The Windows step
# below waits for them; test-windows.sh then finds the libraries in their cache.
windows=${BRICKWALD_WINDOWS:-1}
deps_pid=""
deps_log=build/windows-deps.log
# Left to the Windows step when it may have to ask for a password (sudo without a cached login),
# which it could not do from the background.
if [ "$windows" != 0 ] && { [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; }; then
  mkdir -p build
  step "preparing the Windows toolchain and libraries in the background (log: $deps_log)"
  scripts/windows-deps.sh >/dev/null 2>"$deps_log" &
  deps_pid=$!
  # A failure elsewhere waits for it: stopping apt or dpkg halfway could leave the system's
  # packages half-installed.
  trap '[ -z "$deps_pid" ] || wait "$deps_pid" 2>/dev/null || true' EXIT
fi

# The benchmarks are built here too (not run: their figures mean nothing under the sanitizers),
# so that every program the README's build makes keeps compiling.
step "building with AddressSanitizer and UndefinedBehaviorSanitizer, benchmarks included"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=address,undefined -DBRICKWALD_BENCH=ON
cmake --build build/asan -j "$jobs"
step "running the tests built with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

step "making a signed launcher release twice, comparing the two, and updating a launcher to it"
tests/release/release_road_test.sh build/asan

step "building the threaded tests with ThreadSanitizer"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRICKWALD_WERROR=ON \
  -DBRICKWALD_SANITIZE=thread -DBRICKWALD_BENCH=OFF -DBRICKWALD_TEST_LABEL=threads
# Only the test programs: the rest of the tree has no threaded tests.
cmake --build build/tsan -j "$jobs" --target brickwald_tests
step "running the threaded tests with ThreadSanitizer"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L threads

# The libFuzzer targets need clang: built (not run) where it is installed, with the libraries
# they link and nothing else; scripts/fuzz.sh runs them.
if command -v clang++ >/dev/null; then
  scripts/fuzz.sh --build
else
  echo "test.sh: clang++ is not installed: the fuzz targets are not built" >&2
fi

# The Windows build (MinGW-w64, libraries cross-built once from Debian's source packages and kept
# in a cache folder) and its tests under Wine. BRICKWALD_WINDOWS=0 leaves it out.
if [ "$windows" != 0 ]; then
  if [ -n "$deps_pid" ]; then
    step "waiting for the Windows toolchain and libraries"
    status=0
    wait "$deps_pid" || status=$?
    deps_pid=""
    cat "$deps_log" >&2
    if [ $status != 0 ]; then
      echo "test.sh: preparing the Windows toolchain and libraries failed (exit status $status;" \
           "its output is above)" >&2
      exit $status
    fi
  fi
  step "building the Windows programs and running their tests under Wine"
  BRICKWALD_HOST_BUILD=$PWD/build/asan scripts/test-windows.sh
fi
