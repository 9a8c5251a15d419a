# The Debian package: the programs and four themes read-only and root's in
# /opt/glyphwall, only glyphwall-newdoor on the PATH, the manual pages where
# man looks, a change log, no file a sysop writes; lintian finds no error or
# warning in it. It owns /opt/glyphwall and below, not /opt: installed into
# a scratch root with and without an /opt, then removed, it leaves /opt.
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
source "$(dirname "$0")/make_deb.sh"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(make_deb "$BUILD" "$WORK/out")
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sed 's| \./| /|' > "$WORK/list"

expect_entry() {  # MODE PATH
  grep -qxF -- "$1 root/root $2" "$WORK/list" || fail "$2 is not there as $1, root's: $(grep -F " $2" "$WORK/list" || true)"
}
expect_entry drwxr-xr-x /opt/glyphwall/
expect_entry -rwxr-xr-x /opt/glyphwall/glyphwal
expect_entry -rwxr-xr-x /opt/glyphwall/install
expect_entry -rwxr-xr-x /opt/glyphwall/gwadmin
for theme in SEAFLOOR BRICKWAL GLYPHWAL REDBONE; do
  expect_entry -rw-r--r-- "/opt/glyphwall/$theme.ANS"
  expect_entry -rw-r--r-- "/opt/glyphwall/$theme.POS"
done
expect_entry -rw-r--r-- /opt/glyphwall/GWT.DAT
expect_entry -rwxr-xr-x /opt/glyphwall/glyphwall-toss
expect_entry -rwxr-xr-x /usr/bin/glyphwall-newdoor
expect_entry -rwxr-xr-x /usr/bin/glyphwall-join
# The README's apt-get line names this very file.
grep -qF "apt-get install ./build-package/$(basename "$deb")" "$(dirname "$0")/../../README.md" ||
  fail "README.md does not install $(basename "$deb")"
for page in glyphwal glyphwall-install glyphwall-join glyphwall-newdoor gwadmin; do
  expect_entry -rw-r--r-- "/usr/share/man/man1/$page.1.gz"
done
expect_entry -rw-r--r-- /usr/share/doc/glyphwall/changelog.gz
expect_entry -rw-r--r-- /usr/share/doc/glyphwall/copyright
for sample in CALLINFO.BBS CHAIN.TXT DORINFO1.DEF DOOR.SYS DOOR32.SYS; do
  expect_entry -rw-r--r-- "/usr/share/doc/glyphwall/examples/drop_files/$sample"
done

# Nothing else on a PATH, nothing anyone but root may write, and no wall,
# log, lock or link file that an upgrade or a removal could take along.
on_path=$(grep -E ' /(usr/)?(local/)?s?bin/[^/]+$' "$WORK/list" | awk '{ print $3 }' | sort | tr '\n' ' ')
[ "$on_path" = "/usr/bin/glyphwall-join /usr/bin/glyphwall-newdoor " ] || fail "on the PATH: $on_path"
awk '$1 ~ /^.....w|^........w/ || $2 != "root/root"' "$WORK/list" | grep . && fail "writable or not root's"
grep -iE '/(wall\.[0-9]+|glyphwal\.(log|err)|linkto\.|[^/]*\.lck)$' "$WORK/list" && fail "the package holds a sysop's file"
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx './conffiles' && fail "the package has conffiles"
for script in postinst prerm postrm; do
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx "./$script" && fail "the package runs a $script script"
done
# Its one script makes the folder above its own where a system has none.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./preinst > "$WORK/preinst"
grep -v '^ *#' "$WORK/preinst" | grep -qF 'mkdir -p "$DPKG_ROOT/opt"' || fail "preinst: $(cat "$WORK/preinst")"
grep -qx 'drwxr-xr-x root/root /opt/' "$WORK/list" && fail "the package lists /opt: removing it would take an empty /opt away"

# Into a scratch root as dpkg does it, with no /opt and with an empty one.
if [ "$(id -u)" = 0 ]; then
  for before in none empty; do
    root=$WORK/root-$before
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    : > "$root/var/lib/dpkg/status"
    [ "$before" = empty ] && mkdir -m 755 "$root/opt"
    dpkg_root() { dpkg --root="$root" --force-depends --force-script-chrootless "$@" >>"$WORK/dpkg.log" 2>&1 ||
      fail "dpkg $* (/opt: $before): $(tail -5 "$WORK/dpkg.log")"; }
    dpkg_root -i "$deb"
    [ -x "$root/opt/glyphwall/glyphwal" ] || fail "installed without an /opt ($before), there is no door"
    [ "$(stat -c %a "$root/opt")" = 755 ] || fail "/opt was made with mode $(stat -c %a "$root/opt")"
    grep -qx /opt "$root/var/lib/dpkg/info/glyphwall.list" && fail "dpkg counts /opt as the package's"
    dpkg_root -r glyphwall
    [ -d "$root/opt" ] || fail "removing the package took /opt away (it was $before before)"
    [ ! -e "$root/opt/glyphwall" ] || fail "removing the package left $(ls -A "$root/opt/glyphwall")"
  done
else
  echo "not root: the install into a scratch root is left out"
fi
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no library dependencies: $(dpkg-deb -f "$deb" Depends)"
# The door signs the lines it shares with libsodium's Ed25519.
dpkg-deb -f "$deb" Depends | grep -q libsodium23 || fail "no dependency on libsodium23: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/glyphwall/changelog.gz | zcat | head -1 | grep -q "^glyphwall ($(dpkg-deb -f "$deb" Version))" || fail "the change log does not start with this version"

# One version everywhere: what each program says, the manual pages' footers
# and the change log are the package's own version.
version=$(dpkg-deb -f "$deb" Version)
mkdir "$WORK/files"
dpkg-deb -x "$deb" "$WORK/files"
for program in opt/glyphwall/glyphwal opt/glyphwall/install opt/glyphwall/gwadmin opt/glyphwall/glyphwall-toss \
  usr/bin/glyphwall-newdoor usr/bin/glyphwall-join; do
  said=$("$WORK/files/$program" --version </dev/null 2>/dev/null) || fail "$program --version failed: $said"
  [ "${said##* }" = "$version" ] || fail "$program --version says '$said', the package is $version"
done
for page in glyphwal glyphwall-install glyphwall-join glyphwall-newdoor gwadmin; do
  zcat "$WORK/files/usr/share/man/man1/$page.1.gz" | head -1 | grep -qF "\"Glyphwall $version\"" ||
    fail "$page(1) says $(zcat "$WORK/files/usr/share/man/man1/$page.1.gz" | head -1), the package is $version"
done

if ! command -v lintian >/dev/null; then
  echo "SKIPPED: lintian is not installed; the package's contents are right"
  exit 77
fi
lintian --no-tag-display-limit "$deb" 2>&1 | grep -v 'running with root privileges' > "$WORK/lintian" || true
if grep -E '^[EW]:' "$WORK/lintian"; then fail "lintian reports the above"; fi
echo "deb_test: ok"
