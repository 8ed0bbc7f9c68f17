#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, only those that are missing, so that a
# machine that has them all stays offline. Usage: scripts/setup.sh run|test
set -euo pipefail
. "$(dirname "$0")/lib/fail-loudly.sh"

# Building and running the launcher and its tools. libcurl4 is named itself: the launcher loads
# it at run time instead of linking it, so only its headers (the -dev package) are needed to build.
run_packages=(
  g++ cmake ninja-build pkg-config ca-certificates
  libsodium-dev nlohmann-json3-dev libstb-dev libenet-dev libsdl2-dev libx11-dev
  libcurl4 libcurl4-openssl-dev libminizip-dev zlib1g-dev libssl-dev libcpp-httplib-dev
  python3 python3-fonttools python3-pil xdg-utils zip
)
# The test suite: GoogleTest, real archive tools, a virtual display and X input for window tests,
# clang-format for the format check, and git for the release road (a release is made from the
# commit's files).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  zip unzip tar libarchive-tools xvfb xauth xdotool openssl procps curl chromium git
)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/setup.sh run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Run as root or install sudo to install packages." >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
step "installing ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
