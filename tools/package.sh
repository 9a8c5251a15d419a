#!/usr/bin/env bash
# Builds the Debian package in ./build-package (a Release build with Debian's
# hardening flags) and prints the .deb's path as its last line.
# Needs cmake, g++, make, dpkg-dev and file.
#   sudo apt-get install "$(tools/package.sh | tail -1)"
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build-package}
jobs=$(nproc 2>/dev/null || echo 2)
log=$build/package.log
mkdir -p "$build"
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1" 2>/dev/null || true; }
{
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DGLYPHWALL_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" &&
    cmake --build "$build" -j"$jobs" &&
    (cd "$build" && rm -f glyphwall_*.deb && cpack -G DEB)
} >"$log" 2>&1 || { tail -30 "$log" >&2; echo "package.sh: failed; the whole log is $log" >&2; exit 1; }
echo "package.sh: built from $repo"
ls "$build"/glyphwall_*.deb
