#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz with clang and libFuzzer and runs each
# for a bounded time. A crash, a sanitizer report or a failed check inside a
# target fails the run; the input that did it is kept under artifacts/.
#   FUZZ_SECONDS  time per target (20)
#   FUZZ_BUILD_DIR build directory (build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${JOBS:-2}

shopt -s nullglob
targets=()
for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVT_FUZZ=ON -DKVT_BUILD_APP=OFF -DKVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target "${targets[@]}"

for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  # Seeds kept in the tree, when a target has them.
  seeds=()
  if [ -d "tests/fuzz/corpus/$t" ]; then seeds=("tests/fuzz/corpus/$t"); fi
  echo "fuzz: $t for ${seconds}s"
  if ! "$dir/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" ${seeds[@]+"${seeds[@]}"} \
      >"$dir/$t.log" 2>&1; then
    tail -n 60 "$dir/$t.log"
    echo "fuzz: $t FAILED (log: $dir/$t.log, inputs: $artifacts)"
    exit 1
  fi
  grep -E "^stat::number_of_executed_runs|^Done" "$dir/$t.log" || true
done
echo "fuzz: all targets passed"
