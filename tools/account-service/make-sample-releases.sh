#!/usr/bin/env bash
# Makes a sample releases folder for brickwald-account-service: a placeholder game program
# ("brickwald", a shell script that prints its arguments) packed for linux-x64 in a few versions
# on the release and snapshot channels, alternately as zip (program at the top) and tar.gz
# (program inside one top folder).
#
# The launcher installs only builds whose "brickwald" is a native program of the system, so for
# installable builds give PROGRAM, a native program packed as "brickwald" in place of the script
# (the sample game: build/dev/tools/sample-game/brickwald).
#
# PLATFORM (default linux-x64) names the release files' platform; for windows-x64 PROGRAM is
# required (the Windows sample game, brickwald.exe) and is packed as "brickwald.exe".
#
# Usage: make-sample-releases.sh OUTPUT_DIR [PROGRAM [PLATFORM]]
# Then:  brickwald-account-service --releases OUTPUT_DIR [--key FILE]
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/fail-loudly.sh"

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
  echo "usage: $0 OUTPUT_DIR [PROGRAM [PLATFORM]]" >&2
  exit 2
fi
out=$1
program=${2:-}
platform=${3:-linux-x64}
case $platform in
  linux-x64) game=brickwald ;;
  windows-x64)
    game=brickwald.exe
    [ -n "$program" ] || { echo "$0: windows-x64 releases need PROGRAM (a Windows program)" >&2; exit 2; } ;;
  *) echo "$0: unknown platform $platform (linux-x64 or windows-x64)" >&2; exit 2 ;;
esac
for tool in zip tar; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 1; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)  # absolute: the packing below runs in other folders
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# version channel protocol released_at title packing
releases=(
  "1.0.0 release 58 2025-01-10T12:00:00Z First_light zip"
  "1.1.0 release 59 2025-03-02T12:00:00Z Deeper_caves tar.gz"
  "1.2.0 release 60 2025-05-20T12:00:00Z Rivers zip"
  "1.3-rc.1 snapshot 61 2025-06-04T12:00:00Z Snapshot_1.3-rc.1 tar.gz"
  "1.3-rc.2 snapshot 61 2025-06-18T12:00:00Z Snapshot_1.3-rc.2 zip"
)

for line in "${releases[@]}"; do
  read -r version channel protocol released title packing <<<"$line"
  title=${title//_/ }
  folder="$out/game-$version"
  rm -rf "$folder"
  mkdir -p "$folder/files/$platform"

  stage="$work/brickwald-$version"
  mkdir -p "$stage"
  cat >"$stage/$game" <<EOF
#!/bin/sh
# Placeholder Brickwald $version: shows how it was started.
echo "Brickwald $version (placeholder)"
for arg in "\$@"; do echo "argument: \$arg"; done
[ -n "\${BRICKWALD_CERT:-}" ] && echo "with a player certificate"
[ -n "\${BRICKWALD_SOCIAL:-}" ] && echo "with a friends-and-chat login"
exit 0
EOF
  [ -z "$program" ] || cp "$program" "$stage/$game"
  chmod 755 "$stage/$game"
  echo "Placeholder build of Brickwald $version." >"$stage/README.txt"

  name="brickwald-$version-$platform.$packing"
  if [ "$packing" = zip ]; then
    (cd "$stage" && zip -q -X "$folder/files/$platform/$name" "$game" README.txt)
  else
    tar -C "$work" -czf "$folder/files/$platform/$name" "brickwald-$version"
  fi

  cat >"$folder/release.json" <<EOF
{
  "kind": "game",
  "channel": "$channel",
  "version": "$version",
  "title": "$title",
  "notes": "Placeholder release $version for local testing.\nNothing here is a real game yet.",
  "protocol": $protocol,
  "released_at": "$released"
}
EOF
done

echo "Sample releases in $out:"
ls -1 "$out"
