#!/usr/bin/env bash
# scripts/lib/fail-loudly.sh in small scripts that fail the ways the set-up scripts can: a plain
# command, a pipeline inside a command substitution inside a function (where bash's -e alone
# ends the script without a word), a script run by another. Each must end with the failing
# command's exit status and print the step, the file, the line and the command; failures that a
# script handles itself must stay quiet.
set -euo pipefail
lib=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib" && pwd)/fail-loudly.sh
. "$lib"

work=$(mktemp -d "${TMPDIR:-/tmp}/bw-fail-loudly.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# make NAME: the script NAME in the work folder, from standard input after the common head.
make() {
  { printf '#!/usr/bin/env bash\nset -euo pipefail\n. "%s"\n' "$lib"; cat; } >"$work/$1"
  chmod +x "$work/$1"
}
# check NAME STATUS TEXT...: running NAME ends with STATUS, and its standard error holds every
# TEXT (none when STATUS is 0: then it must be empty).
check() {
  local name=$1 want=$2 status=0 text
  shift 2
  (cd "$work" && "./$name") >"$work/$name.out" 2>"$work/$name.err" || status=$?
  local problem=""
  [ "$status" = "$want" ] || problem="exit status $status, not $want"
  for text in "$@"; do
    grep -qF -- "$text" "$work/$name.err" || problem+="${problem:+; }no \"$text\""
  done
  if [ "$want" = 0 ] && [ -s "$work/$name.err" ]; then problem+="${problem:+; }a message"; fi
  if grep -qF "carried on" "$work/$name.out"; then problem+="${problem:+; }it carried on"; fi
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "FAILED: $name: $problem; standard error:" >&2
    cat "$work/$name.err" >&2
  fi
}

make plain.sh <<'EOF'
step "copying the files"
cp /nonexistent/file "$PWD/"
echo carried on
EOF
check plain.sh 1 "plain.sh: FAILED while copying the files" \
  "./plain.sh: line 5: exit status 1: cp /nonexistent/file \"\$PWD/\""

# The way "apt-get source --print-uris" failed in a "d=$(...)" once: exit status 100.
make substitution.sh <<'EOF'
step "finding the source packages"
apt_like() { echo "E: no source" >&2; return 100; }
dsc_of() { apt_like | awk '{ print $2 }'; echo "carried on" >&2; }
d=$(dsc_of libsodium)
echo "carried on: $d"
EOF
check substitution.sh 100 "substitution.sh: FAILED while finding the source packages" \
  "./substitution.sh: line 6: exit status 100: awk" \
  "./substitution.sh: line 7: exit status 100: d=\$(dsc_of libsodium)"
if grep -qF "carried on" "$work/substitution.sh.err"; then
  failures=$((failures + 1))
  echo "FAILED: substitution.sh went on inside the command substitution" >&2
fi

make inner.sh <<'EOF'
step "building a library"
sh -c 'exit 7'
EOF
make outer.sh <<'EOF'
step "running the inner script"
./inner.sh
echo carried on
EOF
check outer.sh 7 "inner.sh: FAILED while building a library" "./inner.sh: line 5: exit status 7" \
  "outer.sh: FAILED while running the inner script" "./outer.sh: line 5: exit status 7: ./inner.sh"

# Failures the script looks at itself are no failures of the script.
make handled.sh <<'EOF'
if grep -q x /dev/null; then exit 1; fi
status=0
false || status=$?
[ "$status" = 1 ]
x=$(false) || true
[ -f /nonexistent ] && echo found
grep -q x /dev/null || true
EOF
check handled.sh 0

[ $failures = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "fail-loudly cases passed"
