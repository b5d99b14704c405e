#!/usr/bin/env bash
# Builds the panel and starts it. Arguments go to the panel (e.g. --port /dev/pts/3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-2}" --target stagectrl
exec build/src/app/stagectrl "$@"
