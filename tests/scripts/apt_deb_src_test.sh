#!/usr/bin/env bash
# scripts/apt-deb-src.sh on sample apt sources files, one-line and deb822, as Debian 12 machines
# have them (debootstrap writes a one-line sources.list, the images and the installer a deb822
# debian.sources, some machines have both): the exact entries it would add, and none where
# deb-src is on already. No network, no root: it only reads the files given.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/fail-loudly.sh"

script=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/apt-deb-src.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/bw-apt-deb-src.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
case_name="" case_dir="" case_files=()

# begin NAME: a new case with no files.
begin() {
  case_name=$1
  case_dir=$work/$(printf '%s' "$1" | tr -c 'a-zA-Z0-9' _)
  mkdir -p "$case_dir"
  case_files=()
}
# write FILE: the case's sources file FILE (its name tells the format) from standard input.
write() {
  cat >"$case_dir/$1"
  case_files+=("$case_dir/$1")
}
# expect MODE: the script in MODE on every file of the case prints exactly standard input.
expect() {
  local want got status=0
  want=$(cat)
  got=$("$script" --codename bookworm "$1" "${case_files[@]}" 2>"$case_dir/stderr") || status=$?
  if [ $status != 0 ] || [ "$got" != "$want" ]; then
    failures=$((failures + 1))
    echo "FAILED: $case_name ($1): exit status $status" >&2
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2 || true
    cat "$case_dir/stderr" >&2
  fi
}

begin "debootstrap's one-line sources.list"
write sources.list <<'EOF'
deb http://deb.debian.org/debian bookworm main
EOF
expect list <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
EOF
expect sources </dev/null

begin "one-line entries of every kind"
write sources.list <<'EOF'
# Main archive, with options and a comment at the end of the line
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian/ bookworm main contrib # main

	deb	http://deb.debian.org/debian   bookworm-updates main
deb [ arch=amd64 ] http://security.debian.org/debian-security bookworm-security main
#deb-src http://deb.debian.org/debian bookworm main
# deb http://deb.debian.org/debian bookworm-proposed-updates main
deb http://deb.debian.org/debian bookworm-backports main
deb http://deb.debian.org/debian trixie main
deb http://deb.debian.org/debian sid main
deb http://deb.debian.org/debian bookworm main contrib
deb-src http://mirror.example/debian bookworm main
deb http://mirror.example/debian/ bookworm main
deb-src http://mirror.example/debian trixie main
deb http://mirror.example/debian bookworm-updates main
deb http://flat.example/repo/ ./
deb-src http://src-only.example/debian bookworm main
EOF
write extra.list <<'EOF'
deb https://apt.example.com/debian bookworm stable
EOF
expect list <<'EOF'
deb-src [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian/ bookworm main contrib
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src [ arch=amd64 ] http://security.debian.org/debian-security bookworm-security main
deb-src http://mirror.example/debian bookworm-updates main
deb-src https://apt.example.com/debian bookworm stable
EOF
expect sources </dev/null

begin "the deb822 debian.sources of Debian's images"
write debian.sources <<'EOF'
Types: deb
# http://snapshot.debian.org/archive/debian/20250520T000000Z
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
# http://snapshot.debian.org/archive/debian-security/20250520T000000Z
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
expect sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
expect list </dev/null

begin "deb822 stanzas of every kind"
write debian.sources <<'EOF'
# A comment before the first stanza

types: deb
uris: http://deb.debian.org/debian/
suites: bookworm sid bookworm-backports bookworm-updates
components: main contrib
architectures: amd64
enabled: yes

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb deb-src
URIs: http://both.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://trixie.example/debian
Suites: trixie
Components: main
   
Types: deb
URIs: http://a.example/debian http://b.example/debian
Suites: bookworm bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NlOuYSYp2QDF3oZF0A
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://a.example/debian
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://off-src.example/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://off-src.example/debian
Suites: bookworm
Components: main
EOF
expect sources <<'EOF'
Types: deb-src
uris: http://deb.debian.org/debian/
Suites: bookworm bookworm-updates
components: main contrib
architectures: amd64

Types: deb-src
URIs: http://a.example/debian http://b.example/debian
Suites: bookworm bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBGPL0BUBEADmW5NlOuYSYp2QDF3oZF0A
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://off-src.example/debian
Suites: bookworm
Components: main
EOF

begin "both formats naming the same archive"
write sources.list <<'EOF'
deb http://deb.debian.org/debian bookworm main
deb http://security.debian.org/debian-security bookworm-security main
deb http://one-line-only.example/debian bookworm-updates main
EOF
write debian.sources <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
EOF
write security.sources <<'EOF'
Types: deb-src
URIs: http://security.debian.org/debian-security/
Suites: bookworm-security
Components: main
EOF
expect sources <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
EOF
expect list <<'EOF'
deb-src http://one-line-only.example/debian bookworm-updates main
EOF

begin "deb-src on already, in both formats"
write sources.list <<'EOF'
deb http://deb.debian.org/debian bookworm main non-free-firmware
deb-src http://deb.debian.org/debian bookworm main non-free-firmware
deb http://deb.debian.org/debian-security/ bookworm-security main
EOF
write debian.sources <<'EOF'
Types: deb deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
expect list </dev/null
expect sources </dev/null

begin "no sources at all"
write sources.list </dev/null
write empty.sources <<'EOF'
# Nothing here.
EOF
expect list </dev/null
expect sources </dev/null

# Usage errors and unreadable files end non-zero with a message.
for args in "lines $work/x" "--codename" "list $work/missing.list"; do
  status=0
  # shellcheck disable=SC2086  # the arguments are words
  "$script" $args >/dev/null 2>"$work/usage.err" || status=$?
  if [ $status = 0 ] || [ ! -s "$work/usage.err" ]; then
    failures=$((failures + 1))
    echo "FAILED: apt-deb-src.sh $args: exit status $status, message: $(cat "$work/usage.err")" >&2
  fi
done

[ $failures = 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "apt-deb-src cases passed"
