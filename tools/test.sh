#!/usr/bin/env bash
# Builds everything and runs every test: the core, the simulator and the Qt
# shell (offscreen), then the core tests again under address and undefined-
# behaviour sanitizers, then the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=${JOBS:-2}
export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash tools/install_check.sh build

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKVT_SANITIZE=ON -DKVT_BUILD_APP=OFF -DKVT_BENCH=OFF
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L core

if [ -x tools/fuzz.sh ] || [ -f tools/fuzz.sh ]; then
  bash tools/fuzz.sh
fi
