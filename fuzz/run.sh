#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan, and runs each
# for the given number of seconds (default 600) from its seed corpus.
#   fuzz/run.sh [seconds] [target...]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
build=${FUZZ_BUILD_DIR:-$repo/build-fuzz}
case $build in /*) ;; *) build=$PWD/$build ;; esac
CXX=${FUZZ_CXX:-clang++} cmake -S "$repo" -B "$build" -DGLYPHWALL_FUZZ=ON \
  -DGLYPHWALL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(number_fuzz link_file_fuzz telnet_fuzz drop_file_fuzz theme_files_fuzz wall_file_fuzz ansi_fuzz caller_fuzz packet_fuzz journal_fuzz outbound_fuzz trust_fuzz sysop_files_fuzz ansi_vterm_fuzz)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
status=0
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  cp "$repo/fuzz/corpus/$t"/* "$corpus"/ 2>/dev/null || true
  echo "== $t: ${seconds}s"
  if ! (cd "$build" && "$build/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12); then
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
