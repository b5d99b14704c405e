#!/usr/bin/env bash
# Installs what the build, the tests and the panel need, with apt-get, when
# anything is missing. Runs as root, or through sudo.
set -euo pipefail

packages=(
  cmake make g++ ccache pkg-config
  qt6-base-dev qt6-serialport-dev libgl-dev qt6-translations-l10n
  qt6-tools-dev qt6-l10n-tools python3
  python3-pyvisa python3-pyvisa-py
  qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-wqy-microhei
  desktop-file-utils appstream dpkg-dev file
  xvfb xauth
)
# The Windows cross build and its run under wine (tools/windows.sh) only.
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
