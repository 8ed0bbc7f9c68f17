#!/usr/bin/env bash
# Makes a signed launcher release of the commit checked out, for Linux and Windows:
#
#   scripts/make-release.sh --version 1.5.0 --key release.key \
#       --download-base https://downloads.brickwald.example/launcher/1.5.0 --out out/1.5.0
#
# writes into the output folder (made if missing; it must be empty):
#   brickwald-launcher-VERSION-linux-x64.tar.gz    the Linux program, brickwald-launcher
#   brickwald-launcher-VERSION-windows-x64.zip     the Windows program, brickwald-launcher.exe
#   launcher-VERSION-linux-x64.json                the signed launcher entry of each system
#   launcher-VERSION-windows-x64.json              (a manifest element: entry, signature,
#                                                  key id, download address)
#   manifest.json                                  the manifest of both
#   SHA256SUMS                                     the SHA-256 of every other file
#
# The programs are built as Release from the commit's own files (git archive: changes that are
# not committed are not in a release), with the key's public half and key id built in and the
# version set. The key file is read by the release tool alone and never copied or printed. Before
# it ends the script checks its output as the launcher would: the manifest verified against the
# public key for each system, each archive unpacked with the self-update's limits to its one
# program.
#
# Reproducible: the same commit, version, key, download base and service give the same bytes,
# in any folder, at any time (scripts/rebuild-release.sh checks a published release that way).
# Times are the commit's (SOURCE_DATE_EPOCH), build folders are mapped out of the programs
# (-ffile-prefix-map), programs carry no link time or symbols, and archives hold sorted names,
# fixed times and owners (tar --sort=name, gzip -n, zip -X).
#
# Options:
#   --version V           the launcher version (a release version such as 1.5.0)
#   --key FILE            the publisher's signing key file (brickwald-release keygen)
#   --download-base URL   where the archives will be served; each entry's download address is
#                         URL/ARCHIVE-NAME
#   --out DIR             the output folder
#   --systems LIST        linux,windows (default), linux or windows
#   --service URL         the account service and web site built into the programs (default:
#                         the build's own, the real service); for test releases
#   --public-key N:HEX    instead of --key: build and pack the programs for the key id N and
#                         the public key HEX without signing anything (scripts/rebuild-release.sh)
#   --tool PATH           a brickwald-release for this machine (default: built in the work folder)
#   --work DIR            the work folder (default: a new temporary folder, removed at the end)
#
# The Windows program needs the Windows libraries of scripts/windows-deps.sh (run on demand).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/lib/fail-loudly.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2; }
version="" key="" public_key="" base="" out="" systems=linux,windows service="" tool="" work=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --version) version=$2 ;;
    --key) key=$2 ;;
    --public-key) public_key=$2 ;;
    --download-base) base=${2%/} ;;
    --out) out=$2 ;;
    --systems) systems=$2 ;;
    --service) service=${2%/} ;;
    --tool) tool=$2 ;;
    --work) work=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$version" ] && [ -n "$out" ] || usage
if [ -n "$public_key" ]; then
  [ -z "$key" ] || usage
  signing=0
else
  [ -n "$key" ] && [ -n "$base" ] || usage
  signing=1
fi
linux=0 windows=0
for system in ${systems//,/ }; do
  case $system in
    linux) linux=1 ;;
    windows) windows=1 ;;
    *) echo "make-release.sh: unknown system $system (linux, windows)" >&2; exit 2 ;;
  esac
done
if [ "$signing" = 1 ]; then
  [ -f "$key" ] || { echo "make-release.sh: no key file at $key" >&2; exit 1; }
  key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
if [ -n "$(ls -A "$out")" ]; then
  echo "make-release.sh: the output folder $out is not empty" >&2
  exit 1
fi

own_work=0
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-release.XXXXXX")
  own_work=1
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Everything that could differ from one machine or run to the next is fixed.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022
commit=$(git -C "$here" rev-parse HEAD)
SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
released_at=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%dT%H:%M:%SZ)
if [ -n "$(git -C "$here" status --porcelain --untracked-files=no)" ]; then
  echo "make-release.sh: the checkout has changes that are not committed; the release is of" \
       "commit ${commit:0:12} without them" >&2
fi

step "taking the files of commit ${commit:0:12} into $work/src"
rm -rf "$work/src"
mkdir -p "$work/src"
git -C "$here" archive --format=tar HEAD | tar -x -C "$work/src"
src=$work/src

if [ -z "$tool" ]; then
  step "building the release tool"
  cmake -S "$src" -B "$work/tool" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKWALD_TESTS=OFF \
    -DBRICKWALD_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$work/tool" --target brickwald-release >/dev/null
  tool=$work/tool/tools/release/brickwald-release
fi
"$tool" compare "$version" "$version" >/dev/null
if [ "$signing" = 1 ]; then
  public_lines=$("$tool" pubkey "$key")
  key_id=$(sed -n 's/^key_id //p' <<<"$public_lines")
  public=$(sed -n 's/^public //p' <<<"$public_lines")
else
  key_id=${public_key%%:*}
  public=${public_key#*:}
fi

# The settings every program of the release is built with; the build folders and the source
# folder are named in no program (their paths differ from run to run).
settings=(-DCMAKE_BUILD_TYPE=Release -DBRICKWALD_TESTS=OFF -DBRICKWALD_BENCH=OFF
          -DBRICKWALD_WERROR=ON -DBRICKWALD_LAUNCHER_VERSION="$version"
          -DBRICKWALD_RELEASE_KEY_ID="$key_id" -DBRICKWALD_RELEASE_PUBLIC_KEY="$public")
if [ -n "$service" ]; then
  settings+=(-DBRICKWALD_API_URL="$service" -DBRICKWALD_WEB_URL="$service"
             -DBRICKWALD_WEB_NAME="${service#*://}")
fi
maps="-ffile-prefix-map=$src=/brickwald/src -ffile-prefix-map=$work=/brickwald/work"

names=()
# stage SYSTEM PROGRAM: the program, alone in a folder, with the commit's time.
stage() {
  rm -rf "$work/stage-$1"
  mkdir -p "$work/stage-$1"
  cp "$2" "$work/stage-$1/"
  chmod 0755 "$work/stage-$1/$(basename "$2")"
  touch -h -d "@$SOURCE_DATE_EPOCH" "$work/stage-$1/$(basename "$2")"
}

if [ "$linux" = 1 ]; then
  step "building the Linux launcher $version"
  cmake -S "$src" -B "$work/linux" -G Ninja "${settings[@]}" \
    -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps" >/dev/null
  nice -n 10 cmake --build "$work/linux" --target brickwald-launcher
  stage linux "$work/linux/src/app/brickwald-launcher"
  name=brickwald-launcher-$version-linux-x64.tar.gz
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -C "$work/stage-linux" -cf - brickwald-launcher | gzip -9 -n >"$out/$name"
  names+=("linux-x64=$name")
fi

if [ "$windows" = 1 ]; then
  step "preparing the Windows libraries"
  deps=$("$here/scripts/windows-deps.sh")
  deps=$(cd "$deps" && pwd -P)
  step "building the Windows launcher $version"
  wmaps="$maps -ffile-prefix-map=$deps=/brickwald/deps"
  cmake -S "$src" -B "$work/windows" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-w64-x86_64.cmake" -DBRICKWALD_WINDOWS_DEPS="$deps" \
    "${settings[@]}" -DCMAKE_C_FLAGS="$wmaps" -DCMAKE_CXX_FLAGS="$wmaps" >/dev/null
  nice -n 10 cmake --build "$work/windows" --target brickwald-launcher
  stage windows "$work/windows/src/app/brickwald-launcher.exe"
  name=brickwald-launcher-$version-windows-x64.zip
  # zip keeps local times: TZ=UTC above; -X leaves out owners and extra times, -D folder entries.
  (cd "$work/stage-windows" && zip -q -X -D -9 "$out/$name" brickwald-launcher.exe)
  names+=("windows-x64=$name")
fi

if [ "$signing" = 1 ]; then
  step "signing the launcher entries"
  elements=()
  for pair in "${names[@]}"; do
    platform=${pair%%=*}
    name=${pair#*=}
    "$tool" entry --kind launcher --channel release --version "$version" \
      --released-at "$released_at" --commit "$commit" --title "Brickwald Launcher $version" \
      "$platform=$out/$name" >"$work/entry-$platform.json"
    "$tool" sign --key "$key" --key-id "$key_id" --entry "$work/entry-$platform.json" \
      --download "$base/$name" >"$out/launcher-$version-$platform.json"
    elements+=("$out/launcher-$version-$platform.json")
  done
  "$tool" manifest "${elements[@]}" >"$out/manifest.json"
  (cd "$out" && find . -maxdepth 1 -type f ! -name SHA256SUMS -printf '%f\n' | sort |
    xargs sha256sum >SHA256SUMS)
fi

step "checking the release as the launcher does"
for pair in "${names[@]}"; do
  platform=${pair%%=*}
  name=${pair#*=}
  if [ "$signing" = 1 ]; then
    accepted=$("$tool" verify --key-id "$key_id" --public "$public" --kind launcher \
      --channel release --platform "$platform" "$out/manifest.json")
    expected="$version $name $(stat -c %s "$out/$name")"
    if [ "$accepted" != "$expected" ]; then
      printf 'make-release.sh: the manifest does not verify for %s:\n%s\n' "$platform" "$accepted" >&2
      exit 1
    fi
  fi
  rm -rf "$work/check-$platform"
  program=$("$tool" unpack "$out/$name" "$work/check-$platform" --launcher "$platform")
  if ! cmp -s "$work/check-$platform/$program" "$work/stage-${platform%-x64}/$program"; then
    echo "make-release.sh: $name does not give back the program built" >&2
    exit 1
  fi
  echo "$platform: $name, launcher $version, verified" >&2
done
[ "$own_work" = 1 ] || echo "make-release.sh: the builds stay in $work" >&2
[ "$signing" = 1 ] || echo "make-release.sh: the archives are not signed (--public-key)" >&2
echo "make-release.sh: launcher $version (commit ${commit:0:12}) in $out" >&2
