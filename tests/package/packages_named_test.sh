# The README's apt-get line names exactly the packages .ci/run installs, so
# a developer who follows the README has every tool CI has.
set -euo pipefail
SOURCE=${1:?source folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
ci=$(sed -n '/^packages=(/,/^)/p' "$SOURCE/.ci/run" | sed '1d;$d' | tr -d ' ' | grep -v '^#' | sort)
readme=$(sed -n '/apt-get install --no-install-recommends/,/^$/p' "$SOURCE/README.md" |
  sed 's/.*--no-install-recommends//; s/\\$//' | tr ' ' '\n' | grep . | sort)
[ -n "$ci" ] || fail "no package list in .ci/run"
[ -n "$readme" ] || fail "no apt-get install --no-install-recommends line in README.md"
diff <(echo "$ci") <(echo "$readme") >&2 || fail "README.md (>) and .ci/run (<) name different packages"
echo "packages_named_test: ok"
