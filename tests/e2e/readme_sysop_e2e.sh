# The README's sysop commands as written, run as root (the README's way:
# sudo left off, sudo -u bbs as runuser -u bbs --) in a mount namespace of
# their own, so that the machine's users, /srv, /opt and /usr/local stay as
# they were: the BBS's user made with adduser before glyphwall-newdoor, the
# door folder made for him, a caller's line on wall 2, and the web export,
# which needs its folder made and given to that user and says so until it is;
# then the README's export line for Wall.0, and Talisman's script saved and
# made runnable as the README says.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)

if [ -z "${GLYPHWALL_IN_NAMESPACE:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIPPED: not root: the commands make a user and install the door"; exit 77; }
  for tool in unshare adduser runuser python3; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is missing"; exit 77; }
  done
  for folder in /etc /home /srv /opt /usr/local; do
    [ -d "$folder" ] || { echo "SKIPPED: there is no $folder to stand in for"; exit 77; }
  done
  unshare -m true 2>/dev/null || { echo "SKIPPED: no mount namespace may be made here"; exit 77; }
  trap - EXIT
  rm -rf "$WORK"
  GLYPHWALL_IN_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$BUILD" "$REPO"
fi

# In the namespace: what the commands change lies on memory and goes with it.
trap 'umount -l /etc /usr/local "$WORK/layers" 2>/dev/null; cleanup' EXIT
mkdir -p "$WORK/layers"
mount -t tmpfs glyphwall-layers "$WORK/layers" || fail "no tmpfs for the layers"
for folder in etc usr-local; do
  mkdir -p "$WORK/layers/$folder/up" "$WORK/layers/$folder/work"
done
mount -t overlay overlay -o "lowerdir=/etc,upperdir=$WORK/layers/etc/up,workdir=$WORK/layers/etc/work" /etc ||
  { echo "SKIPPED: no overlay file system for /etc"; exit 77; }
mount -t overlay overlay \
  -o "lowerdir=/usr/local,upperdir=$WORK/layers/usr-local/up,workdir=$WORK/layers/usr-local/work" /usr/local ||
  fail "no overlay for /usr/local"
for folder in /home /srv /opt; do mount -t tmpfs glyphwall-test "$folder" || fail "no tmpfs on $folder"; done
id bbs >/dev/null 2>&1 && fail "there is a user bbs already, in a namespace that has just begun"
cmake --install "$BUILD" >/dev/null || fail "cmake --install"
command -v glyphwall-newdoor >/dev/null || fail "glyphwall-newdoor is not on the PATH"

# Installing: the user first (Enter at each of adduser's questions), then the door folder.
adduser --disabled-password bbs </dev/null >"$WORK/adduser.log" 2>&1 || fail "adduser: $(tail -3 "$WORK/adduser.log")"
glyphwall-newdoor /srv/bbs/glyphwall bbs >"$WORK/newdoor.log" || fail "glyphwall-newdoor: $(cat "$WORK/newdoor.log")"
[ "$(stat -c %U /srv/bbs/glyphwall)" = bbs ] || fail "the door folder is not bbs's"
write_link_file /srv/bbs/glyphwall D runuser -u bbs --

# A caller adds a line to wall 2, the BBS running the wrapper as bbs.
mkdir -p /srv/bbs/node1
write_door_sys /srv/bbs/node1/DOOR.SYS "README CALLER"
chmod -R a+rX /srv/bbs/node1
remote_caller_adds_line caller "runuser -u bbs -- /srv/bbs/glyphwall/glyphwall.sh 1 /srv/bbs/node1/DOOR.SYS /W2" \
  "a line for the web site" webby
grep -q "a line for the web site" /srv/bbs/glyphwall/Wall.2 || fail "the line is not on Wall.2"

# The export: no folder yet, then one of root's, then one given to bbs as the README has it.
cd /srv/bbs/glyphwall
export_as_bbs() { runuser -u bbs -- ./gwadmin --wall 2 export /srv/www/wall >"$WORK/out" 2>"$WORK/err"; }
expect_refused() {  # WHY
  local status=0
  export_as_bbs || status=$?
  [ "$status" = 1 ] || fail "$1: gwadmin export ended with $status: $(cat "$WORK/err")"
  grep -qF "/srv/www/wall must be there, writable by the BBS's user" "$WORK/err" ||
    fail "$1: gwadmin said: $(cat "$WORK/err")"
  [ ! -e /srv/www/wall/Wall.2.html ] || fail "$1: a page was written"
}
expect_refused "no folder"
mkdir -p /srv/www/wall
expect_refused "a folder of root's"
mkdir -p /srv/www/wall && chown bbs: /srv/www/wall    # once: the export's folder
export_as_bbs || fail "gwadmin export into bbs's folder: $(cat "$WORK/err")"
grep -q "a line for the web site" /srv/www/wall/Wall.2.html || fail "the page lacks the line"
[ "$(stat -c %U /srv/www/wall/Wall.2.json)" = bbs ] || fail "the export's files are not bbs's"

# The README's first export line, as written, takes Wall.0: the wall of a BBS
# that gives the door no /W.
remote_caller_adds_line caller0 "runuser -u bbs -- /srv/bbs/glyphwall/glyphwall.sh 1 /srv/bbs/node1/DOOR.SYS" \
  "a line on the first wall" first
line=$(grep -m1 '^ *\./gwadmin export /srv/www/wall' "$REPO/README.md" | sed 's/#.*//') ||
  fail "the README has no ./gwadmin export line for Wall.0"
runuser -u bbs -- sh -c "$line" >"$WORK/out" 2>"$WORK/err" || fail "$line: $(cat "$WORK/err")"
grep -q "a line on the first wall" /srv/www/wall/Wall.0.html || fail "$line: the page lacks wall 0's line"

# Talisman's script, saved from the README and made runnable as it says, run
# with the node alone: the caller's line goes on the wall through it.
sed -n '/^    #!\/bin\/sh$/,/^$/p' "$REPO/README.md" | sed -n '1,/^$/p' | sed 's/^    //; /^$/d' \
  >/srv/bbs/glyphwall/talisman.sh
grep -q '/home/talisman/temp/' /srv/bbs/glyphwall/talisman.sh || fail "no Talisman script in the README"
chmod_line=$(grep -m1 '^ *sudo chmod .*talisman\.sh$' "$REPO/README.md" | sed 's/^ *sudo //') ||
  fail "the README does not make talisman.sh runnable"
sh -c "$chmod_line" || fail "$chmod_line"
mkdir -p /home/talisman/temp/2
write_door_sys /home/talisman/temp/2/DOOR.SYS "TALISMAN CALLER"
chmod -R a+rX /home/talisman
remote_caller_adds_line talisman "runuser -u bbs -- /srv/bbs/glyphwall/talisman.sh 2" "a line from talisman" tally
grep -q "a line from talisman" /srv/bbs/glyphwall/Wall.0 || fail "talisman.sh put no line on Wall.0"
echo "readme_sysop_e2e: ok"
