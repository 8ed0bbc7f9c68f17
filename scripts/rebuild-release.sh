#!/usr/bin/env bash
# Checks that a published launcher release was built from the published source: builds the
# programs again from the commit its entries name (which must be the one checked out) and
# compares the archives byte for byte, and checks the manifest's signatures with the public key.
# No signing key is needed.
#
#   git checkout COMMIT
#   scripts/rebuild-release.sh --release DIR --public HEX [--service URL] [--systems LIST]
#
#   --release DIR    the published files: manifest.json and the archives it names
#   --public HEX     the release public key (64 hex digits) the launcher trusts
#   --service URL    the account service the release was built for, when it was not the
#                    build's default (make-release.sh --service)
#   --systems LIST   linux,windows (default: every system the manifest has an entry for)
#   --tool PATH      a brickwald-release for this machine (default: built by make-release.sh)
#
# Prints one line per archive, "same" or "DIFFERENT", and exits 1 when any differs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/lib/fail-loudly.sh"

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2; }
release="" public="" service="" systems="" tool=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --release) release=$2 ;;
    --public) public=$2 ;;
    --service) service=$2 ;;
    --systems) systems=$2 ;;
    --tool) tool=$2 ;;
    *) usage ;;
  esac
  shift 2
done
[ -n "$release" ] && [ -n "$public" ] || usage
release=$(cd "$release" && pwd)
[ -f "$release/manifest.json" ] || { echo "rebuild-release.sh: no manifest.json in $release" >&2; exit 1; }

# What the manifest says: each element's key id, and its entry's version, commit, platforms and
# archive names (one line per build file).
listing=$(python3 - "$release/manifest.json" <<'PY'
import json, sys
manifest = json.load(open(sys.argv[1], encoding="utf-8"))
for element in manifest["entries"]:
    entry = json.loads(element["entry"])
    if entry.get("kind") != "launcher":
        continue
    for platform, build in sorted(entry["files"].items()):
        print(element["key_id"], entry["version"], entry.get("commit", ""), platform, build["name"])
PY
)
[ -n "$listing" ] || { echo "rebuild-release.sh: the manifest has no launcher entry" >&2; exit 1; }
read -r key_id version commit _ <<<"$listing"
if [ "$(awk '{print $1, $2, $3}' <<<"$listing" | sort -u | wc -l)" != 1 ]; then
  echo "rebuild-release.sh: the manifest's entries disagree on key, version or commit" >&2
  exit 1
fi
head=$(git -C "$here" rev-parse HEAD)
if [ "$commit" != "$head" ]; then
  echo "rebuild-release.sh: the release is of commit ${commit:-(none named)}; check it out" \
       "first (this is $head)" >&2
  exit 1
fi
if [ -z "$systems" ]; then
  systems=$(awk '{sub(/-x64$/, "", $4); print $4}' <<<"$listing" | sort -u | paste -sd, -)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-rebuild.XXXXXX")
trap 'rm -rf "$work"' EXIT
options=(--version "$version" --public-key "$key_id:$public" --systems "$systems"
         --out "$work/out" --work "$work/build")
[ -z "$service" ] || options+=(--service "$service")
[ -z "$tool" ] || options+=(--tool "$tool")
step "building launcher $version of commit ${commit:0:12} again ($systems)"
"$here/scripts/make-release.sh" "${options[@]}"
tool=${tool:-$work/build/tool/tools/release/brickwald-release}

step "comparing"
status=0
while read -r _ _ _ platform name; do
  [ -f "$work/out/$name" ] || continue  # a system left out with --systems
  if cmp -s "$work/out/$name" "$release/$name"; then
    echo "same       $name"
  else
    echo "DIFFERENT  $name"
    status=1
  fi
  accepted=$("$tool" verify --key-id "$key_id" --public "$public" --kind launcher \
    --channel release --platform "$platform" "$release/manifest.json")
  if [ "$accepted" != "$version $name $(stat -c %s "$release/$name")" ]; then
    printf 'the manifest does not verify for %s:\n%s\n' "$platform" "$accepted"
    status=1
  fi
done <<<"$listing"
exit $status
