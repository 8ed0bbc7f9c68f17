#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60 seconds, every target)
# Not part of CI. Corpora are kept in build/fuzz/corpus/<target>; crashes land in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/fail-loudly.sh
scripts/setup.sh test
if ! command -v clang++ >/dev/null; then
  apt-get install -y -qq clang libclang-rt-14-dev
fi
seconds=${1:-60}
shift || true
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DBRICKWALD_SANITIZE=address,undefined -DBRICKWALD_FUZZ=ON -DBRICKWALD_TESTS=OFF \
  -DBRICKWALD_BENCH=OFF
cmake --build build/fuzz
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
