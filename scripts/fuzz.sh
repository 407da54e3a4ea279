#!/usr/bin/env bash
# Time-limited fuzzing: builds the fuzz targets of fuzz/ as libFuzzer programs
# with clang (AddressSanitizer, UBSan) and runs each from its seed corpus;
# inputs the run finds go to a scratch folder, the seeds in the repository
# stay as they are. Fails on the first target that finds a fault, printing the
# end of its log; its crash input lies beside the log, and goes into
# fuzz/crashes/<target>/ to be replayed by the tests from then on. (The tests
# replay every seed and kept crash input once, without fuzzing.)
#
#   scripts/fuzz.sh BUILD_DIR SECONDS_EACH [TARGET...]      a run of each
#   FUZZ_RUNS=10000000 scripts/fuzz.sh BUILD_DIR 0 TARGET   a given number of runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=$2
shift 2
targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("${name%_fuzz}")
  done
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXTORA_FUZZ=ON -DVEXTORA_DESKTOP=OFF >/dev/null
cmake --build "$build" -j3 --target "${targets[@]/#/fuzz_}" >/dev/null

for target in "${targets[@]}"; do
  found=$(mktemp -d)
  log="$build/$target.log"
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$seconds"); fi
  # Crash and slow-input files go beside the log, never into the repository.
  if ! "$build/bin/fuzz_$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$found" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    rm -rf "$found"
    exit 1
  fi
  rm -rf "$found"
  echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
done
