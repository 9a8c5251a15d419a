# The manual pages as the build makes them (the version filled in) format
# without a warning (man --warnings, else groff -ww) and without a stray font
# letter: a font change whose backslash was lost (".DEL\fR," typed as ".DELR,",
# or its "\f" turned into a form feed by an editor) shows the letter glued to
# the name, and groff says nothing. Every Glyphwall page one of them refers to
# is there, and glyphwal(1) names every option the door's --help lists.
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
command -v groff >/dev/null || { echo "SKIPPED: groff (groff-base) is not installed"; exit 77; }

# The bold and italic words of a rendered page, one a line: groff's
# overstrike output marks bold as X BS X and italic as _ BS X.
set_words() {
  LC_ALL=C groff -man -Tutf8 -P-c "$1" 2>/dev/null | LC_ALL=C grep -aoP '(?:(.)\x08\1|_\x08.)+' |
    LC_ALL=C sed 's/.\x08//g'
}

sources=("$SOURCE"/man/*.[1-8])
[ -e "${sources[0]}" ] || fail "no manual pages in $SOURCE/man"
pages=()
for source in "${sources[@]}"; do
  page=$BUILD/package/man/$(basename "$source")
  [ -f "$page" ] || fail "the build made no $page (configure $BUILD again)"
  pages+=("$page")
done
for page in "${pages[@]}"; do
  name=$(basename "$page")
  warnings=$(check "$page")
  [ -z "$warnings" ] || fail "$name: $warnings"
  grep -q '@[A-Z_]*@' "$page" && fail "$name: a placeholder the build did not fill: $(grep -o '@[A-Z_]*@' "$page" | head -1)"
  controls=$(LC_ALL=C grep -naP '[\x00-\x08\x0b-\x1f\x7f]' "$page" | cut -d: -f1 | tr '\n' ' ' || true)
  [ -z "$controls" ] || fail "$name: a control byte on line(s) $controls(a \\f an editor took for a form feed?)"
  # A word set in bold or italic that ends in a font letter and punctuation:
  # the punctuation was meant to stand in roman, after \fR.
  stray=$(set_words "$page" | LC_ALL=C grep -aE '[[:alnum:]][RBIP][,.;:)]+$' || true)
  [ -z "$stray" ] || fail "$name renders a stray font letter: $(echo "$stray" | tr '\n' ' ')"
  for ref in $(grep -o 'glyphwal[a-z-]*\\\?-\?[a-z]* *(1)' "$page" | sed 's/\\//g; s/ *(1)//' | sort -u); do
    [ -e "$SOURCE/man/$ref.1" ] || fail "$name refers to $ref(1), which is not there"
  done
done
for option in $("$BUILD/glyphwal" --help | grep -o '^ */[A-Z]\|   /[A-Z]' | tr -d ' ' | sort -u); do
  grep -qE "^\.BR? ${option}( |\\c|$)|^\.BI ${option} " "$SOURCE/man/glyphwal.1" ||
    fail "glyphwal --help lists $option, glyphwal.1 does not"
done
echo "man_pages_test: ok (${#pages[@]} pages)"
