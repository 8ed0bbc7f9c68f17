#!/usr/bin/env bash
# The publisher's road on Linux, from the commit checked out to a player's launcher:
#  1. scripts/make-release.sh makes the Linux release twice, in two folders of different names
#     and depths, and the two outputs are the same byte for byte;
#  2. the signing key's secret appears in neither output nor in any log of the runs;
#  3. a launcher 1.4.0 (the test build's, which trusts the build's development key and talks to
#     the stand-in service on 127.0.0.1:47691) finds the made release on a stand-in service that
#     serves the output folder as it is, updates itself to it and restarts into it.
#
# Usage: tests/release/release_road_test.sh BUILD
#   BUILD: a Linux build folder with brickwald-release, brickwald-account-service and the test
#   launcher test_launcher_1_4_0 built (test.sh's build/asan). Its development key signs the
#   release.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: release_road_test.sh BUILD}" && pwd)
tool=$build/tools/release/brickwald-release
service=$build/tools/account-service/brickwald-account-service
old_launcher=$build/tests/app/test_launcher_1_4_0
key=$build/dev-release.key
port=47691  # the test launchers' built-in service address
version=1.6.0
for file in "$tool" "$service" "$old_launcher" "$key"; do
  [ -e "$file" ] || { echo "release_road_test.sh: $file is missing (build it first)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/brickwald-release-road.XXXXXX")
service_pid=""
cleanup() {
  [ -z "$service_pid" ] || kill "$service_pid" 2>/dev/null || true
  pkill -f "^$work/app/brickwald-launcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
data=$work/data
log_file=$data/launcher_log.txt
fail() {
  echo "FAILED: $*" >&2
  for file in "$data"/launcher_log*.txt "$work"/service.log "$work"/launcher.out; do
    [ -f "$file" ] && { echo "--- $file ---" >&2; cat "$file" >&2; }
  done
  exit 1
}
. "$here/tests/support/road_lib.sh"

make_release() {  # OUT WORK LOG
  "$here/scripts/make-release.sh" --systems linux --tool "$tool" --version "$version" \
    --key "$key" --download-base "http://127.0.0.1:$port/published" \
    --service "http://127.0.0.1:$port" --out "$1" --work "$2" >"$3" 2>&1 ||
    { cat "$3" >&2; fail "make-release.sh failed"; }
}

echo "release road: making launcher $version twice" >&2
first=$work/first/out
second=$work/a/much/deeper/second-run/out
make_release "$first" "$work/first/work" "$work/first.log"
make_release "$second" "$work/a/much/deeper/second-run/build" "$work/second.log"

names=$(cd "$first" && find . -type f | sort)
expected=$(printf '%s\n' ./SHA256SUMS ./brickwald-launcher-$version-linux-x64.tar.gz \
  ./launcher-$version-linux-x64.json ./manifest.json)
[ "$names" = "$expected" ] || fail "the output holds other files than expected: $names"
if ! diff -r "$first" "$second" >"$work/diff.txt" 2>&1; then
  cat "$work/diff.txt" >&2
  for dir in "$work/first/work" "$work/a/much/deeper/second-run/build"; do
    sha256sum "$dir/stage-linux/brickwald-launcher" >&2
  done
  fail "two runs from the same commit gave different releases"
fi
(cd "$first" && sha256sum -c --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"
echo "release road: both runs gave the same $(echo "$names" | wc -l) files" >&2

# The key file's secret (its seed) is in no file the runs wrote and in none of their logs.
seed=$(sed -n 's/^seed //p' "$key")
[ ${#seed} = 64 ] || fail "could not read the seed of the key file to look for it"
if grep -rqiF -- "$seed" "$first" "$second" "$work/first.log" "$work/second.log"; then
  fail "the signing key's secret is in the output or a log"
fi

echo "release road: launcher 1.4.0 updates itself to the made release" >&2
home=$work/home
mkdir -p "$home/.local/share" "$home/.config" "$work/run" "$data" "$work/app"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config \
  XDG_RUNTIME_DIR=$work/run
chmod 700 "$work/run"
unset BRICKWALD_LAUNCHER_UPDATED_TO
cp "$old_launcher" "$work/app/brickwald-launcher"
# The port is the test launchers' (built in): a test that still holds it is waited for.
for _ in $(seq 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  sleep 1
done
start_service "$service" --port "$port" --published "$first" --state "$work/state"
# Headless for 30 seconds: the update restarts it into the new program, which closes by itself.
BRICKWALD_LAUNCHER_HEADLESS=30 "$work/app/brickwald-launcher" --dir "$data" --no-install \
  >"$work/launcher.out" 2>&1 || true
wait_log "The launcher updated itself to $version" 90
# The old launcher's log was set aside by the new one at its start.
cat "$data"/launcher_log*.txt | grep -qF "Updating the launcher from 1.4.0 to $version" ||
  fail "the update was not logged"
# The program in place is the one in the archive.
tar -xzf "$first/brickwald-launcher-$version-linux-x64.tar.gz" -C "$work" brickwald-launcher
cmp -s "$work/brickwald-launcher" "$work/app/brickwald-launcher" ||
  fail "the launcher in place is not the released program"
echo "release road: passed" >&2
