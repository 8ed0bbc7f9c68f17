#!/usr/bin/env bash
# Lists the C++ files git tracks (src, tests, bench, tools, fuzz) whose text differs from what
# clang-format makes of them with the repository's .clang-format, and fails when there is one.
# Usage: scripts/check-format.sh          (clang-format-14, else clang-format, from PATH)
# Fix a listed file with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/fail-loudly.sh

format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-format.sh: clang-format is not installed (scripts/setup.sh test installs it)" >&2
  exit 1
fi

step "comparing the C++ files with what $format makes of them"
# One clang-format per core, 20 files at a time; the names arrive as arguments, never as code.
mapfile -t unformatted < <(
  git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
      'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    xargs -0 -P "$(nproc)" -n 20 sh -c \
      'for file; do "$0" --style=file "$file" | cmp -s - "$file" || echo "$file"; done' "$format" |
    sort)

if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "check-format.sh: ${#unformatted[@]} file(s) differ from .clang-format;" \
       "clang-format -i FILE fixes one" >&2
  exit 1
fi
echo "check-format.sh: every C++ file matches .clang-format"
