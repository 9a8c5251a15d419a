# The README's apt-get line names exactly the packages .ci/run installs, so
# a developer who follows the README has every tool CI has.
set -euo pipefail
SOURCE=${1:?source folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
ci=$(sed -n '/^packages=(/,/^)/p' "$SOURCE/.ci/run" | sed '1d;$d' | tr -d ' ' | grep -v '^#' | sort)
readme=$(sed -n '/apt-get install -y --no-install-recommends/,/^$/p' "$SOURCE/README.md" |
  sed 's/.*--no-install-recommends//; s/\\$//' | tr ' ' '\n' | grep . | sort)
[ -n "$ci" ] || fail "no package list in .ci/run"
[ -n "$readme" ] || fail "no apt-get install --no-install-recommends line in README.md"
diff <(echo "$ci") <(echo "$readme") >&2 || fail "README.md (>) and .ci/run (<) name different packages"

# The line itself, run as written (as root, sudo left off, as the README
# says) with apt set to simulate: it parses, names packages apt knows, and
# asks nothing (-y). On a machine that lacks some of them apt could only
# guess from its lists, so it runs where every one is installed (CI's).
command=$(sed -n '/^ *sudo apt-get install -y --no-install-recommends/,/[^\\]$/p' "$SOURCE/README.md" |
  sed 's/\\$//' | tr '\n' ' ' | sed 's/^ *sudo //')
[ -n "$command" ] || fail "no sudo apt-get install -y line in README.md"
if ! command -v apt-get >/dev/null; then
  echo "apt-get is not here: the README's line is not run"
elif ! dpkg -s $ci >/dev/null 2>&1; then
  echo "not every package is installed: the README's line is not run"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  printf 'APT::Get::Simulate "true";\nDebug::NoLocking "true";\n' > "$work/apt.conf"
  APT_CONFIG=$work/apt.conf sh -c "$command" </dev/null >"$work/out" 2>&1 ||
    fail "the README's line fails: $command: $(tail -5 "$work/out")"
fi
echo "packages_named_test: ok"
