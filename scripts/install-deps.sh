#!/usr/bin/env bash
# Installs the Debian packages FELDOR needs to build and test, when they are missing.
# Usage: scripts/install-deps.sh [build|test|ci]
set -euo pipefail
what=${1:-build}
packages=(cmake ninja-build g++ pkg-config libncurses-dev)
case "$what" in
  # man-db renders the man page in its test; dpkg-dev and file let CPack work out the Debian
  # package's dependencies; lintian checks the package in its test; python3 writes the
  # whole-program fuzzer's seeds in CI.
  test) packages+=(libgtest-dev tmux man-db dpkg-dev file lintian) ;;
  ci) packages+=(libgtest-dev tmux man-db dpkg-dev file lintian clang libclang-rt-dev clang-format python3) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1; then
  apt_get=(sudo apt-get)
else
  echo "FELDOR needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]} ..." >&2
DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${apt_get[@]}" install -y -qq "${missing[@]}" >/dev/null
