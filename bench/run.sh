#!/bin/sh
# Runs every benchmark built in a build folder (configured with
# -DGLYPHWALL_BENCH=ON), then the measurement of what waiting costs.
# Usage: bench/run.sh [build-folder]   (default: build)
set -u
build=${1:-build}
bench="$build/bench"
if [ ! -d "$bench" ]; then
  echo "run.sh: no benchmarks in $bench (configure with -DGLYPHWALL_BENCH=ON and build)" >&2
  exit 1
fi
status=0
found=0
for program in "$bench"/*_bench; do
  [ -x "$program" ] || continue
  found=1
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true || status=1
done
if [ -x "$bench/wait_cost" ]; then
  found=1
  echo "== wait_cost"
  "$bench/wait_cost" </dev/null || status=1
fi
[ "$found" = 1 ] || { echo "run.sh: nothing built in $bench" >&2; exit 1; }
exit $status
