# Root runs the door and gwadmin in a door folder where the BBS's user
# (nobody here) planted links to a file of the sysop's that he cannot read:
# under the names of the files the door makes for itself (the error log, the
# removals, the day counts, the journal, the export) and under the wall's
# and the log's. Nothing is written through any of them, each is noted
# (GLYPHWAL.ERR for the door, standard error and status 1 for gwadmin), and
# the visit goes on; a link the sysop (root) made is followed as before.
# Last, the BBS's user runs both himself among links of his own.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ]; then
  echo "root_links_e2e: skipped: not root (the programs are tried as root, the links as another user)"
  exit 77
fi
BBS_USER=65534
TEXT="A line added while links lie in wait"

# The sysop's files: one that exists (mode 0600, root's) and a folder only
# root can enter, where a link may aim at a name that does not exist yet.
sysop=$WORK/sysop
mkdir -m 700 "$sysop"
printf 'root:$y$secret:20000:0:99999:7:::\n' > "$sysop/shadow"
chmod 600 "$sysop/shadow"
sha=$(sha256sum < "$sysop/shadow")
untouched() {
  [ "$(sha256sum < "$sysop/shadow")" = "$sha" ] || fail "$1: the sysop's file was written"
  [ "$(stat -c %a:%U "$sysop/shadow")" = 600:root ] || fail "$1: the sysop's file is now $(stat -c %a:%U "$sysop/shadow")"
  [ "$(ls -A "$sysop")" = shadow ] || fail "$1: files made among the sysop's: $(ls -A "$sysop")"
}
# plant DIR NAME TARGET: the BBS's user's link.
plant() {
  ln -s "$3" "$1/$2"
  chown -h "$BBS_USER:$BBS_USER" "$1/$2"
}

wall_with_line() {
  python3 -c 'import sys
rec = lambda s, t: s.encode().ljust(13)[:13] + t.encode().ljust(55)[:55] + bytes(12)
sys.stdout.buffer.write(bytes(80) * 9 + rec("Sysop", "The line that was there"))' > "$1"
}

# add_line SESSION: the caller adds TEXT, signed Tester.
add_line() {
  wait_for "$1" "Mins:"
  keys "$1" a
  wait_for "$1" "You say:"
  keys "$1" -l "$TEXT"
  keys "$1" Enter
  wait_for "$1" "Signature"
  keys "$1" -l "Tester"
  keys "$1" Enter
}

# --- a visit that adds a line, with the files of its own planted links ------
dir=$WORK/door
make_door_folder "$dir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
# The wall is shared on purpose, through the sysop's own link.
mkdir "$WORK/shared"
wall_with_line "$WORK/shared/Wall.0"
ln -s "$WORK/shared/Wall.0" "$dir/Wall.0"
mkdir -p "$dir/web"
plant "$dir" Wall.0.DAY "$sysop/shadow"
plant "$dir/web" Wall.0.html "$sysop/shadow"
plant "$dir/web" Wall.0.json "$sysop/new-file"
start_session visit "$dir" "$BUILD/glyphwal /N0 /G2 /L1 /X$dir/web/ 2>$WORK/visit.err"
add_line visit
# The export that cannot be written ends the visit with its error report,
# as a log that cannot be written does: the line is on the wall by then.
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "visit: status $(cat "$dir/status")"
untouched "visit"
grep -qF "$TEXT" "$WORK/shared/Wall.0" || fail "the line is not on the shared wall behind the sysop's link"
[ -L "$dir/Wall.0" ] || fail "the sysop's link to the shared wall was replaced"
for name in Wall.0.DAY Wall.0.html; do
  grep -F "$name" "$dir/GLYPHWAL.ERR" | grep -qF "symbolic link" || fail "no note of $name: $(cat "$dir/GLYPHWAL.ERR")"
done
for link in "$dir/Wall.0.DAY" "$dir/web/Wall.0.html" "$dir/web/Wall.0.json"; do
  [ -L "$link" ] || fail "$link is no longer the planted link"
done
grep -qF "glyphwal: running as root" "$WORK/visit.err" || fail "no word on standard error of running as root"

# --- a shared wall whose journal is a planted link: the line is not added ---
jdir=$WORK/journal
make_door_folder "$jdir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$jdir/DOOR.SYS"
wall_with_line "$jdir/Wall.0"
mkdir -p "$WORK/ftn/in" "$WORK/ftn/out"
printf 'address = 99:99/1.1\nuplink = 99:99/1\npassword = PW\ninbound = %s\noutbound = %s\narea.0 = GLYPHWALL\n' \
  "$WORK/ftn/in" "$WORK/ftn/out" > "$jdir/GLYPHWAL.FTN"
plant "$jdir" Wall.0.JNL "$sysop/shadow"
start_session journal "$jdir" "$BUILD/glyphwal /N0 /G2"
add_line journal
wait_for journal "Nothing was added."
keys journal q
wait_for_file "$jdir/status"
[ "$(cat "$jdir/status")" = 0 ] || fail "journal: status $(cat "$jdir/status")"
untouched "journal"
grep -F "Wall.0.JNL" "$jdir/GLYPHWAL.ERR" | grep -qF "symbolic link" || fail "no note of Wall.0.JNL: $(cat "$jdir/GLYPHWAL.ERR")"
[ -L "$jdir/Wall.0.JNL" ] || fail "the planted journal link was replaced"
[ -z "$(ls -A "$WORK/ftn/in")" ] || fail "a line whose journal was refused was sent: $(ls -A "$WORK/ftn/in")"

# --- the error log itself a link: the note goes to standard error ----------
rm "$dir/GLYPHWAL.ERR"
plant "$dir" GLYPHWAL.ERR "$sysop/shadow"
status=0
(cd "$dir" && "$BUILD/glyphwal" /N100 </dev/null >/dev/null 2>"$WORK/n100.err") || status=$?
[ "$status" = 0 ] || fail "/N100: status $status"
untouched "the error log"
grep -qF "Node number 100 is outside 0-99" "$WORK/n100.err" || fail "/N100: the note is lost: $(cat "$WORK/n100.err")"
grep -qF "GLYPHWAL.ERR" "$WORK/n100.err" || fail "/N100: standard error does not say why: $(cat "$WORK/n100.err")"

# --- gwadmin: remove through a planted Wall.0.DEL, export through links -----
rm "$dir/GLYPHWAL.ERR"
plant "$dir" Wall.0.DEL "$sysop/shadow"
before=$(sha256sum < "$WORK/shared/Wall.0")
status=0
(cd "$dir" && "$BUILD/gwadmin" remove 10 >/dev/null 2>"$WORK/remove.err") || status=$?
[ "$status" = 1 ] || fail "gwadmin remove: status $status: $(cat "$WORK/remove.err")"
grep -F "Wall.0.DEL" "$WORK/remove.err" | grep -qF "symbolic link" || fail "gwadmin remove: $(cat "$WORK/remove.err")"
[ "$(sha256sum < "$WORK/shared/Wall.0")" = "$before" ] || fail "gwadmin remove changed the wall though its removal was not kept"
untouched "gwadmin remove"
status=0
(cd "$dir" && "$BUILD/gwadmin" export "$dir/web" >/dev/null 2>"$WORK/export.err") || status=$?
[ "$status" = 1 ] || fail "gwadmin export: status $status: $(cat "$WORK/export.err")"
grep -F "Wall.0.html" "$WORK/export.err" | grep -qF "symbolic link" || fail "gwadmin export: $(cat "$WORK/export.err")"
rm "$dir/web/Wall.0.html"
status=0
(cd "$dir" && "$BUILD/gwadmin" export "$dir/web" >/dev/null 2>"$WORK/export.err") || status=$?
[ "$status" = 1 ] || fail "gwadmin export: status $status: $(cat "$WORK/export.err")"
grep -F "Wall.0.json" "$WORK/export.err" | grep -qF "symbolic link" || fail "gwadmin export: $(cat "$WORK/export.err")"
untouched "gwadmin export"

# --- the wall and the log: links the BBS's user made are not followed ------
dir=$WORK/planted
make_door_folder "$dir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
plant "$dir" Wall.0 "$sysop/shadow"
plant "$dir" GLYPHWAL.LOG "$sysop/shadow"
status=0
(cd "$dir" && "$BUILD/gwadmin" list >/dev/null 2>"$WORK/list.err") || status=$?
[ "$status" = 1 ] && grep -qF "(uid 65534), and running as root" "$WORK/list.err" || fail "gwadmin list through a planted wall: status $status: $(cat "$WORK/list.err")"
start_session planted "$dir" "$BUILD/glyphwal /N0 /G2"
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "planted wall: status $(cat "$dir/status")"
untouched "a planted wall"
grep -F "Wall.0" "$dir/GLYPHWAL.ERR" | grep -qF "(uid 65534), and running as root" || fail "no note of the planted wall: $(cat "$dir/GLYPHWAL.ERR" 2>&1)"
# --- the BBS's user himself, with links of his own under the door's names ---
# Run as the user who owns the folder and the links, the link-owner check
# lets every link through, and the target is his to write: only the rule
# that the door's own files are never links keeps his other file whole.
plain=$WORK/plain
mkdir "$plain"
make_door_folder "$plain/door" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$plain/door/DOOR.SYS"
wall_with_line "$plain/door/Wall.0"
mkdir "$plain/door/web"
printf 'a file of his own, a wall of another door of his\n' > "$plain/mine"
chown -R "$BBS_USER:$BBS_USER" "$plain"
chmod 711 "$WORK"
as_bbs_user() { setpriv --reuid="$BBS_USER" --regid="$BBS_USER" --clear-groups "$@"; }
mine=$(sha256sum < "$plain/mine")
mine_untouched() { [ "$(sha256sum < "$plain/mine")" = "$mine" ] || fail "$1: his file was written through a link"; }
for name in Wall.0.DAY Wall.0.DEL web/Wall.0.html; do as_bbs_user ln -s "$plain/mine" "$plain/door/$name"; done
as_bbs_user ln -s "$plain/new-file" "$plain/door/web/Wall.0.json"
start_session plain "$plain/door" "setpriv --reuid=$BBS_USER --regid=$BBS_USER --clear-groups $BUILD/glyphwal /N0 /G2 /L1 /X$plain/door/web/ 2>$WORK/plain.err"
add_line plain
wait_for_file "$plain/door/status"
[ "$(cat "$plain/door/status")" = 0 ] || fail "plain user's visit: status $(cat "$plain/door/status")"
mine_untouched "plain user's visit"
[ ! -e "$plain/new-file" ] || fail "plain user's visit: a file was made through the export's link"
grep -qF "$TEXT" "$plain/door/Wall.0" || fail "plain user's visit: the line is not on the wall"
for name in Wall.0.DAY Wall.0.html; do
  grep -F "$name" "$plain/door/GLYPHWAL.ERR" | grep -qF "symbolic link" || fail "plain user: no note of $name: $(cat "$plain/door/GLYPHWAL.ERR")"
done
! grep -qF "running as root" "$WORK/plain.err" || fail "plain user's visit took itself for root's"
status=0
(cd "$plain/door" && as_bbs_user "$BUILD/gwadmin" remove 10 >/dev/null 2>"$WORK/plain-remove.err") || status=$?
[ "$status" = 1 ] || fail "plain user's gwadmin remove: status $status: $(cat "$WORK/plain-remove.err")"
grep -F "Wall.0.DEL" "$WORK/plain-remove.err" | grep -qF "symbolic link" || fail "plain user's gwadmin remove: $(cat "$WORK/plain-remove.err")"
mine_untouched "plain user's gwadmin remove"
for link in Wall.0.DAY Wall.0.DEL web/Wall.0.html web/Wall.0.json; do
  [ -L "$plain/door/$link" ] || fail "plain user: $link is no longer his link"
done
echo "root_links_e2e: ok"
