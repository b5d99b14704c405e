#!/usr/bin/env bash
# Builds every fuzz target of tests/fuzz with clang and libFuzzer and runs each
# for a bounded time. A crash, a sanitizer report or a failed check inside a
# target fails the run; the input that did it is kept under artifacts/.
#   FUZZ_SECONDS  time per target (20)
#   FUZZ_BUILD_DIR build directory (build-fuzz)
#   FUZZ_TARGETS  the targets to run, separated by spaces (all)
#   FUZZ_ASAN     0: without AddressSanitizer (undefined behaviour is still
#                 caught), about twice the runs a second, for long runs; use
#                 its own FUZZ_BUILD_DIR to keep the instrumented build
# Seeds kept in the tree: tests/fuzz/corpus/<target>/; a dictionary, when the
# input is made of known words: tests/fuzz/<target>.dict.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-20}
asan=ON
if [ "${FUZZ_ASAN:-1}" = 0 ]; then asan=OFF; fi
jobs=${JOBS:-2}

# The longest input each target is given: short enough that a bounded slice
# tries many inputs, long enough for what the target reads (a few replies, a
# few program steps, a profile of a few sections, a command line, a client's
# stream of lines, which it may stretch past the line limit).
max_len() {
  case "$1" in
    reply_assembler_fuzz) echo 128 ;;
    run_engine_fuzz) echo 128 ;;
    program_file_fuzz) echo 1024 ;;
    profile_fuzz) echo 512 ;;
    stagectl_options_fuzz) echo 256 ;;
    client_lines_fuzz) echo 2048 ;;
    *) echo 1024 ;;
  esac
}

shopt -s nullglob
targets=()
for src in tests/fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$FUZZ_TARGETS"; fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi

cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVT_FUZZ=ON -DKVT_FUZZ_ASAN="$asan" -DKVT_BUILD_APP=OFF -DKVT_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs" --target "${targets[@]}"

for t in "${targets[@]}"; do
  corpus="$dir/corpus/$t"
  artifacts="$dir/artifacts/$t/"
  mkdir -p "$corpus" "$artifacts"
  # Seeds kept in the tree, when a target has them.
  seeds=()
  if [ -d "tests/fuzz/corpus/$t" ]; then seeds=("tests/fuzz/corpus/$t"); fi
  # The words a target's input is made of, when it has them.
  dict=()
  if [ -f "tests/fuzz/$t.dict" ]; then dict=("-dict=tests/fuzz/$t.dict"); fi
  echo "fuzz: $t for ${seconds}s"
  if ! "$dir/$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 \
      -rss_limit_mb=2048 ${dict[@]+"${dict[@]}"} \
      -print_final_stats=1 -artifact_prefix="$artifacts" "$corpus" ${seeds[@]+"${seeds[@]}"} \
      >"$dir/$t.log" 2>&1; then
    tail -n 60 "$dir/$t.log"
    echo "fuzz: $t FAILED (log: $dir/$t.log, inputs: $artifacts)"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$dir/$t.log" || true
done
echo "fuzz: all targets passed"
