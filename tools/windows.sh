#!/usr/bin/env bash
# Cross-builds the core, the simulator and the core tests as Windows programs
# (MinGW-w64) and runs the tests under wine. The Qt shell and stagectl are not
# part of it: Qt for Windows is not available on these machines.
# tools/test.sh calls it when the cross compiler and wine are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null ||
   [ ! -f /usr/src/googletest/CMakeLists.txt ]; then
  echo "windows: needs g++-mingw-w64-x86-64-posix, wine64 and googletest (tools/setup.sh)" >&2
  exit 1
fi

jobs=${JOBS:-2}
build=${WIN_BUILD_DIR:-build-win}

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVT_BUILD_APP=OFF -DKVT_BENCH=OFF
cmake --build "$build" -j"$jobs" --target core_tests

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
