#!/usr/bin/env bash
# Walks through a release with the release tool: a new signing key, two signed entries for a
# small build file, a manifest, the launcher's check of it per channel, and a tampered copy.
# Usage: scripts/release-demo.sh PATH/TO/brickwald-release
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/fail-loudly.sh"

tool=${1:?usage: scripts/release-demo.sh PATH/TO/brickwald-release}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
[ -x "$tool" ] || { echo "release-demo: $tool is not a program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-release-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

section() { printf '\n== %s\n' "$1"; }

section "A new signing key (key id 7)"
"$tool" keygen release.key --key-id 7 | tee key.txt
public=$(sed -n 's/^public //p' key.txt)
ls -l release.key | awk '{print "key file permissions: " $1}'

section "A small build file"
mkdir -p build
printf 'echo "Brickwald demo build"\n' >build/brickwald
chmod +x build/brickwald
tar -czf brickwald-linux-x64.tar.gz -C build brickwald
size=$(stat -c %s brickwald-linux-x64.tar.gz)
sha=$(sha512sum brickwald-linux-x64.tar.gz | cut -d' ' -f1)
echo "brickwald-linux-x64.tar.gz: $size bytes, sha512 ${sha:0:32}..."

write_entry() {  # FILE CHANNEL VERSION RELEASED_AT TITLE
    cat >"$1" <<EOF
{
  "kind": "game",
  "channel": "$2",
  "version": "$3",
  "commit": "0123abcd",
  "released_at": "$4",
  "title": "$5",
  "notes": "A demo entry made by release-demo.sh.",
  "files": {
    "linux-x64": {"name": "brickwald-linux-x64.tar.gz", "size": $size, "sha512": "$sha"},
    "windows-x64": {"name": "brickwald-windows-x64.zip", "size": 1024, "sha512": "$sha"}
  }
}
EOF
}
write_entry release.json release 1.4.0 2024-05-01T12:00:00Z "Brickwald 1.4.0"
write_entry snapshot.json snapshot 1.5.0-rc.1 2024-06-01T08:30:00.250Z "Brickwald 1.5.0 preview"

section "Signing both entries"
"$tool" sign --key release.key --key-id 7 --entry release.json \
    --download https://downloads.brickwald.example/1.4.0/brickwald-linux-x64.tar.gz >release.element
"$tool" sign --key release.key --key-id 7 --entry snapshot.json \
    --download https://downloads.brickwald.example/1.5.0-rc.1/brickwald-linux-x64.tar.gz \
    >snapshot.element
grep -E '"(signature|key_id)"' release.element

section "The manifest"
"$tool" manifest release.element snapshot.element >manifest.json
echo "manifest.json: $(stat -c %s manifest.json) bytes, 2 entries"

verify() {  # CHANNEL MANIFEST
    "$tool" verify --key-id 7 --public "$public" --kind game --channel "$1" \
        --platform linux-x64 "$2" | sed 's/^/  /'
}
section "Checked as the launcher does: release channel (accepted first, then problems)"
verify release manifest.json
section "Checked as the launcher does: snapshot channel"
verify snapshot manifest.json

section "A tampered entry: 1.4.0 edited to 1.4.9 after signing"
sed 's/1\.4\.0/1.4.9/g' release.element >tampered.element
"$tool" manifest tampered.element snapshot.element >tampered.json
verify release tampered.json

section "A different key does not verify the manifest"
"$tool" keygen other.key --key-id 7 >other.txt
other=$(sed -n 's/^public //p' other.txt)
"$tool" verify --key-id 7 --public "$other" --channel release --platform linux-x64 manifest.json |
    sed 's/^/  /'

printf '\nrelease demo finished\n'
