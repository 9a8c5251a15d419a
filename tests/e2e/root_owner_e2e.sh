# Root runs the door and gwadmin in a door folder the BBS's user (nobody
# here) owns, where he wrote the link file, GWT.DAT and a folder link for
# the export, each naming a file or folder of the sysop's that only root may
# read or write. The programs take his rights before they open anything, so
# nothing of the sysop's is read or written, the error log says why, and the
# files the visit made are his.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" != 0 ]; then
  echo "root_owner_e2e: skipped: not root (the programs are tried as root in a folder of another user)"
  exit 77
fi
BBS_USER=65534
TEXT="A line added in a folder of the BBS's user"
chmod 755 "$WORK"  # the BBS's user must reach his door folder

# The sysop's: a drop file with a name only root may know, an art file, an
# empty folder; none of them the BBS's user may read or write.
sysop=$WORK/sysop
mkdir -m 700 "$sysop" "$sysop/gtdir"
untouched() {
  [ -z "$(ls -A "$sysop/gtdir")" ] || fail "$1: written into the sysop's folder: $(ls -A "$sysop/gtdir")"
}
# own_files DIR: everything in DIR is the BBS's user's.
own_files() {
  local others
  others=$(find "$1" ! -uid "$BBS_USER" ! -name status -printf '%p (%u)\n')  # status: the test's own
  [ -z "$others" ] || fail "files in the door folder that are not the BBS's user's: $others"
}
# door_folder DIR: a door folder given to the BBS's user, as glyphwall-newdoor leaves it.
door_folder() {
  make_door_folder "$1" "COM0:" "JOHN DOE"
  sed -i '20s/.*/GR\r/' "$1/DOOR.SYS"
  printf '0 SEAFLOOR\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n' > "$1/GWT.DAT"
  chown -R "$BBS_USER:$BBS_USER" "$1"
}
as_user_line() {
  grep -qF "running as root: " "$1" && grep -qF "as nobody (uid $BBS_USER)" "$1" \
    || fail "$2: standard error does not say whose rights it took: $(cat "$1")"
}

# --- the link file names a drop file of root's ------------------------------
dir=$WORK/linkto
door_folder "$dir"
sed 's/JOHN DOE/ROOTSECRETNAME/' "$dir/DOOR.SYS" > "$sysop/x"
chmod 600 "$sysop/x"
sed -i "1s|.*|$sysop/x\r|" "$dir/LINKTO.BBS"
status=0
(cd "$dir" && timeout "$DEADLINE" "$BUILD/glyphwal" /N0 /G2 </dev/null >/dev/null 2>"$WORK/linkto.err") || status=$?
[ "$status" = 0 ] || fail "linkto: status $status"
as_user_line "$WORK/linkto.err" "linkto"
grep -F "$sysop/x" "$dir/GLYPHWAL.ERR" | grep -qF "Permission denied" || fail "the error log does not say why: $(cat "$dir/GLYPHWAL.ERR")"
! grep -rqF "ROOTSECRET" "$dir" || fail "the root-only drop file was read into the door folder"
own_files "$dir"

# --- GWT.DAT names an art file of root's -------------------------------------
dir=$WORK/art
door_folder "$dir"
printf '\033[0mROOTARTSECRET\r\n' > "$sysop/gtart.ANS"
chmod 600 "$sysop/gtart.ANS"
printf '0 %s\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n' "$sysop/gtart" > "$dir/GWT.DAT"
chown -h "$BBS_USER:$BBS_USER" "$dir/GWT.DAT"
start_session art "$dir" "$BUILD/glyphwal /N0 /G0 2>$WORK/art.err"
# The theme it cannot read gives way to the built-in one.
wait_for art "[A] Add a line"
! screen_of art | grep -qF "ROOTARTSECRET" || fail "the root-only art reached the caller"
keys art q
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "art: status $(cat "$dir/status")"
grep -F "in $sysop: Permission denied" "$dir/GLYPHWAL.ERR" | grep -qF "gtart" || fail "the error log does not say why: $(cat "$dir/GLYPHWAL.ERR")"
as_user_line "$WORK/art.err" "art"
own_files "$dir"

# --- a visit that adds a line and exports through a planted folder link -----
dir=$WORK/visit
door_folder "$dir"
ln -s "$sysop/gtdir" "$dir/web"
chown -h "$BBS_USER:$BBS_USER" "$dir/web"
start_session visit "$dir" "$BUILD/glyphwal /N0 /G2 /Xweb 2>$WORK/visit.err"
wait_for visit "Mins:"
keys visit a
wait_for visit "You say:"
keys visit -l "$TEXT"
keys visit Enter
wait_for visit "Signature"
keys visit -l "Tester"
keys visit Enter
# The export that cannot be written ends the visit with its error report:
# the line is on the wall and in the log by then.
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "visit: status $(cat "$dir/status")"
untouched "visit"
grep -qF "$TEXT" "$dir/Wall.0" && grep -qF "$TEXT" "$dir/GLYPHWAL.LOG" || fail "the line is not on the wall and in the log"
grep -F "Wall.0.html" "$dir/GLYPHWAL.ERR" | grep -qF "Permission denied" || fail "the error log does not say why: $(cat "$dir/GLYPHWAL.ERR")"
as_user_line "$WORK/visit.err" "visit"
own_files "$dir"

# --- gwadmin export through the same link, then a removal -------------------
status=0
(cd "$dir" && "$BUILD/gwadmin" export web >/dev/null 2>"$WORK/export.err") || status=$?
[ "$status" = 1 ] && grep -F "Wall.0.html" "$WORK/export.err" | grep -qF "Permission denied" \
  || fail "gwadmin export: status $status: $(cat "$WORK/export.err")"
as_user_line "$WORK/export.err" "gwadmin export"
untouched "gwadmin export"
status=0
(cd "$dir" && "$BUILD/gwadmin" remove 10 >/dev/null 2>"$WORK/remove.err") || status=$?
[ "$status" = 0 ] || fail "gwadmin remove: status $status: $(cat "$WORK/remove.err")"
[ -f "$dir/Wall.0.DEL" ] || fail "gwadmin remove kept no Wall.0.DEL"
own_files "$dir"
echo "root_owner_e2e: ok"
