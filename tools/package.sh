#!/usr/bin/env bash
# Builds the Debian package in ./build-package (a Release build with Debian's
# hardening flags) and prints the .deb's path as its last line.
# Needs cmake, g++, make, pkg-config, libsodium-dev, dpkg-dev and file.
#   sudo apt-get install "$(tools/package.sh | tail -1)"
set -euo pipefail
# What the build and cpack need, looked for first and with builtins alone: a
# tool found missing only after the whole build is a CPack error that names no
# package, and without dpkg-buildflags the build would quietly lose Debian's
# hardening flags.
missing=
need() {  # COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 && return
  case " $missing " in *" $2 "*) ;; *) missing="$missing $2" ;; esac
}
need cmake cmake
need g++ g++
need make make
need pkg-config pkg-config
need dpkg-buildflags dpkg-dev
need dpkg-shlibdeps dpkg-dev
need file file
pkg-config --exists libsodium 2>/dev/null || missing="$missing libsodium-dev"
if [ -n "$missing" ]; then
  echo "package.sh: the package cannot be built without:$missing" >&2
  echo "install them first (logged in as root, leave sudo off):" >&2
  echo "    sudo apt-get install --no-install-recommends$missing" >&2
  exit 1
fi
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
