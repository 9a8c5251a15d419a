# tools/package.sh on a machine that lacks some of its tools stops before it
# builds anything and prints the apt-get line that brings them; with every
# tool missing that line is the README's own, which runs as written.
set -euo pipefail
SOURCE=${1:?source folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/none" "$WORK/all-but-file"

# Runs package.sh with only the tools of the folder BIN on the PATH, into a
# build folder of its own; it must end with 1 and leave that folder unmade.
refused() {  # BIN
  local status=0
  env -i PATH="$1" BUILD_DIR="$WORK/build" /bin/bash "$SOURCE/tools/package.sh" \
    >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
  [ "$status" = 1 ] || fail "PATH=$1: package.sh ended with $status: $(cat "$WORK/err")"
  [ ! -e "$WORK/build" ] || fail "PATH=$1: package.sh began a build"
  sed -n 's/^ *sudo apt-get install --no-install-recommends//p' "$WORK/err"
}

# Nothing at all: every package is named, in the README's line.
said=$(refused "$WORK/none")
for package in cmake g++ make pkg-config dpkg-dev file libsodium-dev; do
  grep -qw -- "$package" <<<"$said" || fail "with nothing installed, $package is not named: $(cat "$WORK/err")"
done
readme=$(grep -m1 '^ *sudo apt-get install --no-install-recommends ' "$SOURCE/README.md" |
  sed 's/^ *sudo apt-get install --no-install-recommends//')
[ "$readme" = "$said" ] || fail "the README installs '$readme', package.sh asks for '$said'"

# Everything but file: file alone is named.
for tool in cmake g++ make pkg-config dpkg-buildflags dpkg-shlibdeps; do
  path=$(command -v "$tool") || { echo "SKIPPED: $tool is not installed here"; exit 77; }
  ln -s "$path" "$WORK/all-but-file/$tool"
done
pkg-config --exists libsodium || { echo "SKIPPED: libsodium-dev is not installed here"; exit 77; }
said=$(refused "$WORK/all-but-file")
[ "$said" = " file" ] || fail "without file alone, package.sh asks for '$said': $(cat "$WORK/err")"

# The README's line, run as written (as root, sudo left off) with apt set to
# simulate, where every package it names is installed: it parses and names
# packages apt knows.
if command -v apt-get >/dev/null && dpkg -s $readme >/dev/null 2>&1; then
  printf 'APT::Get::Simulate "true";\nDebug::NoLocking "true";\n' >"$WORK/apt.conf"
  APT_CONFIG=$WORK/apt.conf apt-get install --no-install-recommends $readme </dev/null >"$WORK/apt" 2>&1 ||
    fail "the README's line fails: $(tail -5 "$WORK/apt")"
else
  echo "not every package is installed: the README's line is not run"
fi
echo "package_script_test: ok"
