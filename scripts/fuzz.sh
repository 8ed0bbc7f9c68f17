#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 seconds, every target)
#        scripts/fuzz.sh --build                              (build them, run none)
# CI (test.sh) only builds them, where clang is installed, so that they keep compiling. Corpora
# are kept in build/fuzz/corpus/<target>; crashes land in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/fail-loudly.sh
scripts/setup.sh test
if ! command -v clang++ >/dev/null; then
  apt-get install -y -qq clang libclang-rt-14-dev
fi
build_only=0
if [ "${1:-}" = --build ]; then
  build_only=1
  shift
fi
seconds=${1:-60}
shift || true
step "building the fuzz targets with clang"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRICKWALD_SANITIZE=address,undefined -DBRICKWALD_FUZZ=ON -DBRICKWALD_TESTS=OFF \
  -DBRICKWALD_BENCH=OFF
cmake --build build/fuzz --target brickwald_fuzz
[ $build_only = 0 ] || exit 0
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do targets+=("$(basename "${f%.cpp}")"); done
fi
status=0
for t in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/$t"
  echo "== $t ($seconds s)"
  (cd build/fuzz && "./fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "corpus/$t") || status=1
done
exit $status
