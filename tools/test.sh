#!/usr/bin/env bash
# Builds everything and runs every test: unit, whole-visit and end-to-end.
#   tools/test.sh                 build in ./build and run the tests
#   BUILD_DIR=b SANITIZE=address,undefined tools/test.sh    the same under sanitizers
#   BENCH=ON tools/test.sh        also builds the benchmarks (run them with bench/run.sh)
#   SKIP_TESTS='^(a|b)$' tools/test.sh    leaves out the tests whose names match
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$repo" -B "$build" -DGLYPHWALL_TESTS=ON -DGLYPHWALL_WERROR="${WERROR:-OFF}" -DGLYPHWALL_SANITIZE="${SANITIZE:-}" \
  -DGLYPHWALL_BENCH="${BENCH:-OFF}" >/dev/null
if grep -qx 'GLYPHWALL_TESTS_BUILT:INTERNAL=OFF' "$build/CMakeCache.txt"; then
  echo "tools/test.sh: GoogleTest (libgtest-dev) is not installed, so no unit or visit test can run" >&2
  exit 1
fi
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 300 ${SKIP_TESTS:+-E "$SKIP_TESTS"}
