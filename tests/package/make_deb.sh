# Shared by the package tests: make_deb BUILD OUT builds the package of the
# build folder BUILD into OUT with CPack and prints the .deb's path; it ends
# the test as skipped when the Debian tools CPack needs are missing.
make_deb() {
  local build=$1 out=$2 tool
  for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (packages dpkg-dev, file)"
      exit 77
    fi
  done
  mkdir -p "$out"
  cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
  ls "$out"/glyphwall_*.deb
}
