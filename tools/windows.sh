#!/usr/bin/env bash
# Cross-builds the core, the simulator and the core tests as Windows programs
# (MinGW-w64) and runs the tests under wine. The Qt shell and stagectl are not
# part of it: Qt for Windows is not available on these machines.
# Separate from tools/test.sh: the cross build alone takes about ten minutes
# on two cores, the run under wine a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --windows

jobs=${JOBS:-2}
build=${WIN_BUILD_DIR:-build-win}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_APP=OFF -DKVT_BENCH=OFF
cmake --build "$build" -j"$jobs" --target core_tests

# Qt for Windows is not installable here: the shell's Windows-only code is at
# least compiled for the target, against Qt's Linux headers (syntax only).
if pkg-config --exists Qt6Widgets Qt6SerialPort 2>/dev/null; then
  qt_flags=$(pkg-config --cflags-only-I Qt6Widgets Qt6SerialPort)
  for f in $(grep -l Q_OS_WIN src/app/*.cpp src/qtio/*.cpp src/serving/*.cpp src/cli/*.cpp); do
    # shellcheck disable=SC2086
    x86_64-w64-mingw32-g++-posix -std=c++20 -fsyntax-only -Wno-attributes -Isrc $qt_flags "$f"
  done
  echo "windows: Q_OS_WIN code of the shell compiles for the target (syntax check)"
fi

# Wine keeps its own prefix in the build folder (CI runs as root, with no home
# of its own to spare), stays quiet, and needs no display for console programs.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1 || true
# One start of the whole binary: a wine start per test case would cost seconds each.
start=$(date +%s)
wine "$build/core_tests.exe" --gtest_brief=1
echo "windows: core tests under wine passed in $(( $(date +%s) - start )) s"
