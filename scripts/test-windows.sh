#!/usr/bin/env bash
# Builds the Windows programs with MinGW-w64 (preset "windows", into build/windows) and runs the
# test suite under Wine. The cross-built libraries come from scripts/windows-deps.sh (built once
# per package version, kept in a cache folder outside the checkout). Each run has its own Wine
# prefix in a temporary folder, removed at the end.
#
# Environment: BRICKWALD_JOBS (parallel jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BRICKWALD_JOBS:-2}

BRICKWALD_WINDOWS_DEPS=$(scripts/windows-deps.sh)
export BRICKWALD_WINDOWS_DEPS

cmake --preset windows
nice -n 10 cmake --build --preset windows -j "$jobs"

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One wineserver for every test program of the run, kept up between them; the prefix is made
# once, and Wine's services started now (not by the first test).
wineserver -p
wine wineboot --init >/dev/null 2>&1 </dev/null
ctest --preset windows -j "$jobs"
