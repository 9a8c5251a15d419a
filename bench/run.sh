#!/bin/sh
# Every performance figure in one run: builds the door, install, gwadmin and
# the benchmarks in a Release build, runs each benchmark program in full, then
# bench/measure.py, which prints every figure beside its target (what waiting
# costs, output throughput, the sysop view, the time to the first wall screen,
# the peak memory of a visit, gwadmin list and the history page on a huge
# log).
# Usage: bench/run.sh [build-folder]   (default: build-bench beside this folder)
# Exit status 0 when everything ran and every figure met its target.
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-bench}
bench="$build/bench"
# Nothing here may hang: each program gets this many seconds at most.
limit=600

# GCC 12's -Wrestrict misfires on std::string assignment at -O3 (GCC bug
# 105651); it stays a warning here so the optimised build still finishes.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLYPHWALL_BENCH=ON -DGLYPHWALL_WERROR=ON \
  -DCMAKE_CXX_FLAGS=-Wno-error=restrict >/dev/null || exit 1
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" \
  --target glyphwal install_program gwadmin output_bench terminal_view_bench serial_bench wait_cost || exit 1

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
trap 'exit 1' INT TERM

status=0
for program in "$bench"/*_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  timeout "$limit" "$program" --benchmark_counters_tabular=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json || status=1
done
echo "== wait_cost"
timeout "$limit" "$bench/wait_cost" </dev/null >"$results/wait_cost.txt" || status=1
cat "$results/wait_cost.txt"

echo "== measure.py"
timeout "$limit" python3 "$repo/bench/measure.py" "$build" --results "$results" || status=1
exit $status
