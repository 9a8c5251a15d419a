# The manual pages format without a warning (man --warnings, else groff -ww),
# every Glyphwall page one of them refers to is there, and glyphwal(1) names
# every option the door's --help lists.
set -euo pipefail
SOURCE=${1:?source folder}
BUILD=${2:?build folder}
fail() { echo "FAIL: $*" >&2; exit 1; }
if command -v man >/dev/null && man --help 2>&1 | grep -q -- --warnings; then
  check() { MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null; }
elif command -v groff >/dev/null; then
  check() { groff -ww -man -Tutf8 -z "$1" 2>&1; }
else
  echo "SKIPPED: neither man (man-db) nor groff (groff-base) is installed"
  exit 77
fi
pages=("$SOURCE"/man/*.[1-8])
[ -e "${pages[0]}" ] || fail "no manual pages in $SOURCE/man"
for page in "${pages[@]}"; do
  warnings=$(check "$page")
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  for ref in $(grep -o 'glyphwal[a-z-]*\\\?-\?[a-z]* *(1)' "$page" | sed 's/\\//g; s/ *(1)//' | sort -u); do
    [ -e "$SOURCE/man/$ref.1" ] || fail "$(basename "$page") refers to $ref(1), which is not there"
  done
done
for option in $("$BUILD/glyphwal" --help | grep -o '^ */[A-Z]\|   /[A-Z]' | tr -d ' ' | sort -u); do
  grep -qE "^\.BR? ${option}( |\\c|$)|^\.BI ${option} " "$SOURCE/man/glyphwal.1" ||
    fail "glyphwal --help lists $option, glyphwal.1 does not"
done
echo "man_pages_test: ok (${#pages[@]} pages)"
