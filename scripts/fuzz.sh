#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer, UBSan)
# and runs each from its seed corpus; inputs the run finds go to a scratch
# folder, the seeds in the repo stay as they are. Fails on the first target
# that finds a fault, printing the end of its log.
#
#   scripts/fuzz.sh BUILD_DIR SECONDS_EACH [TARGET...]      a short run of each
#   FUZZ_RUNS=10000000 scripts/fuzz.sh BUILD_DIR 0 TARGET   a given number of runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=$2
shift 2
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(dib_conversion bmp_reader bmp_writer polygon_map pe_icon painter)
fi

CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j4 >/dev/null

for target in "${targets[@]}"; do
  found=$(mktemp -d)
  log="$build/$target.log"
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); else limit=(-max_total_time="$seconds"); fi
  # Crash and slow-input files go beside the log, never into the repository.
  if ! "$build/fuzz_$target" "${limit[@]}" -print_final_stats=1 -artifact_prefix="$build/$target-" \
    "$found" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    rm -rf "$found"
    exit 1
  fi
  rm -rf "$found"
  echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, no fault"
done
