# The package on this machine, as a sysop takes it: build it, install it
# with apt-get, make a door folder for a new BBS user with glyphwall-newdoor,
# write the link file with install as that user, let a remote caller add a
# line through the wrapper as that user, install the package again, remove
# and purge it: the wall and the log are still there and whole.
# It installs into the real system, so it runs only as root with apt-get and
# never on a machine where glyphwall is already installed.
set -euo pipefail
source "$(dirname "$0")/../e2e/lib.sh"
source "$(dirname "$0")/make_deb.sh"
BUILD=$(cd "$BUILD" && pwd)

[ "$(id -u)" = 0 ] || { echo "SKIPPED: not root: the round trip installs the package"; exit 77; }
for tool in apt-get dpkg useradd userdel runuser tmux python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing"; exit 77; }
done
# One round trip on the machine at a time: the others' builds test too.
mkdir -p /run/lock
exec 8>/run/lock/glyphwall-round-trip.lock
flock -w 240 8 || fail "another round trip held the lock for four minutes"
if dpkg-query -W -f '${Status}' glyphwall 2>/dev/null | grep -q 'installed'; then
  echo "SKIPPED: glyphwall is installed on this machine; the round trip would remove it"; exit 77
fi

deb=$(make_deb "$BUILD" "$WORK/deb")
user=gwtest$$
apt_get() {
  DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=120 "$@" >>"$WORK/apt.log" 2>&1 ||
    fail "apt-get $*: $(tail -20 "$WORK/apt.log")"
}
undo() {
  dpkg-query -W -f '${Status}' glyphwall 2>/dev/null | grep -q installed &&
    dpkg --purge glyphwall >/dev/null 2>&1 || true
  userdel "$user" 2>/dev/null || true
  cleanup
}
trap undo EXIT

apt_get install "$deb"
command -v glyphwall-newdoor >/dev/null || fail "glyphwall-newdoor is not on the PATH"
man -w glyphwal >/dev/null 2>&1 || ! command -v man >/dev/null || fail "man does not find glyphwal(1)"
useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "$user"

chmod 755 "$WORK"
door=$WORK/bbs/doors/glyphwall
glyphwall-newdoor "$door" "$user" >/dev/null
[ "$(stat -c %U "$door")" = "$user" ] || fail "the door folder is not the BBS user's"
write_link_file "$door" D runuser -u "$user" --

# The BBS writes the caller's DOOR.SYS in its node folder and runs the wrapper
# as its user; the tmux pane is the caller's line.
drop=$WORK/bbs/node1/DOOR.SYS
mkdir -p "$(dirname "$drop")"
write_door_sys "$drop" "ROUND TRIP"
chmod -R a+rX "$WORK/bbs"
remote_caller_adds_line caller "runuser -u $user -- $door/glyphwall.sh 1 $drop" \
  "a line that outlives the package" sysop

check_whole() {  # WHEN
  [ "$(stat -c %s "$door/Wall.0")" = 800 ] || fail "$1: Wall.0 is not ten whole records"
  grep -q "a line that outlives the package" "$door/Wall.0" || fail "$1: the line is not on the wall"
  grep -q "ROUND TRIP" "$door/GLYPHWAL.LOG" && grep -q "a line that outlives the package" "$door/GLYPHWAL.LOG" ||
    fail "$1: the log lost the line: $(cat "$door/GLYPHWAL.LOG")"
  (cd "$door" && sha256sum -c --quiet "$WORK/sums") || fail "$1: a sysop's file changed"
}
[ "$(stat -c %U "$door/Wall.0")" = "$user" ] || fail "the wall was not written by the BBS user"
(cd "$door" && sha256sum Wall.0 GLYPHWAL.LOG LINKTO.BBS GWT.DAT) > "$WORK/sums"
check_whole "after the visit"

apt_get install --reinstall "$deb"
check_whole "after installing the package again"
apt_get remove glyphwall
[ ! -e /opt/glyphwall/glyphwal ] || fail "remove left the door in /opt/glyphwall"
check_whole "after removing the package"
# Removed, it is gone already (it has no configuration files): the README's
# purge after the remove finds nothing, and says so as the README has it.
if DEBIAN_FRONTEND=noninteractive apt-get purge glyphwall </dev/null >"$WORK/purge.log" 2>&1; then
  fail "apt-get purge glyphwall found something after the remove: $(tail -5 "$WORK/purge.log")"
fi
grep -q "Unable to locate package glyphwall" "$WORK/purge.log" ||
  fail "apt-get purge glyphwall said: $(tail -5 "$WORK/purge.log")"
check_whole "after apt-get purge"
# A purge must not change that.
dpkg --purge glyphwall >>"$WORK/apt.log" 2>&1 || fail "dpkg --purge: $(tail -5 "$WORK/apt.log")"
check_whole "after purging the package"
echo "round_trip_test: ok"
