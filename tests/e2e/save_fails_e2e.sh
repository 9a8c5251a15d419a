# Saves that fail on real files: the log is a folder, the wall's lock file
# is a folder, the wall itself is a folder, the disk is full. A line that
# cannot be stored with its log entry is not added: the caller is told on
# the prompt line and the visit goes on to its menu; a wall that cannot even
# be loaded shows the sysop the error report. Each time the door ends with
# status 0 and the wall file is whole, the old wall, never a part.
source "$(dirname "$0")/lib.sh"

OLD_TEXT="The old line that was there before"
NEW_TEXT="A line typed while saving fails"

# A wall of ten records whose last line is OLD_TEXT.
old_wall() {
  python3 -c 'import sys
rec = lambda s, t: s.encode().ljust(13)[:13] + t.encode().ljust(55)[:55] + bytes(12)
sys.stdout.buffer.write(bytes(80) * 9 + rec("Sysop", sys.argv[1]))' "$OLD_TEXT" > "$1"
}

# wall_is FILE TEXT: FILE is a whole wall whose newest line is TEXT.
wall_is() {
  python3 - "$1" "$2" <<'EOF' || fail "wall $1 is not whole with newest line: $2"
import sys
wall = open(sys.argv[1], "rb").read()
assert len(wall) == 800, len(wall)
assert all(wall[r * 80 + 68:r * 80 + 80] == bytes(12) for r in range(10))
assert wall[9 * 80 + 13:9 * 80 + 68].rstrip(b" ") == sys.argv[2].encode()
EOF
}

wait_joined() {
  local deadline=$((SECONDS + DEADLINE))
  while [ $SECONDS -lt $deadline ]; do
    "${TMUX_CMD[@]}" capture-pane -pJ -t "$1" | tr -d '\n' | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  fail "screen of $1 never showed: $2"
}

# run_visit NAME DIR PREFIX ADD: a local visit; with ADD, a line is typed
# and refused, and the caller leaves by the menu; without, the error report.
# PREFIX runs the door (for the namespace of the full disk).
run_visit() {
  local name=$1 dir=$2 prefix=$3 add=$4
  start_session "$name" "$dir" "$prefix $BUILD/glyphwal /N0 /G2"
  if [ -n "$add" ]; then
    wait_for "$name" "Mins:"
    keys "$name" a
    wait_for "$name" "You say:"
    keys "$name" -l "$NEW_TEXT"
    keys "$name" Enter
    wait_for "$name" "Signature"
    keys "$name" -l "Tester"
    keys "$name" Enter
    wait_joined "$name" "Nothing was added."
    keys "$name" q
  else
    # The report starts where the cursor stood and may wrap: read joined lines.
    wait_joined "$name" "Error Encountered:"
    wait_joined "$name" "Possible: Unknown."
  fi
  wait_for_file "$dir/status"
  [ "$(cat "$dir/status")" = 0 ] || fail "$name: exit status $(cat "$dir/status")"
}

# folder-made-log: the log entry fails, so the wall keeps its old line.
dir=$WORK/log
make_door_folder "$dir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
old_wall "$dir/Wall.0"
mkdir "$dir/GLYPHWAL.LOG"
run_visit log "$dir" "" add
wall_is "$dir/Wall.0" "$OLD_TEXT"
grep -q "A line was not added" "$dir/GLYPHWAL.ERR" || fail "the error log does not say why: $(cat "$dir/GLYPHWAL.ERR")"

# folder-made-lock: the save cannot start; the old wall stays.
dir=$WORK/lock
make_door_folder "$dir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
old_wall "$dir/Wall.0"
mkdir "$dir/Wall.0.LCK"
run_visit lock "$dir" "" add
wall_is "$dir/Wall.0" "$OLD_TEXT"

# folder-made-wall: loading fails before the wall is drawn; the folder is left alone.
dir=$WORK/wallfolder
make_door_folder "$dir" "COM0:" "JOHN DOE"
sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
mkdir "$dir/Wall.0"
old_wall "$dir/Wall.0/inside"
run_visit wallfolder "$dir" "" ""
wall_is "$dir/Wall.0/inside" "$OLD_TEXT"
[ -z "$(ls -A "$dir" | grep '\.tmp')" ] || fail "temp files left: $(ls -A "$dir")"

# full disk: a small tmpfs in a mount namespace of its own (root only).
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
  dir=$WORK/full
  make_door_folder "$dir" "COM0:" "JOHN DOE"
  sed -i '20s/.*/GR\r/' "$dir/DOOR.SYS"
  old_wall "$dir/Wall.0"
  printf '0 SEAFLOOR\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n' > "$dir/GWT.DAT"
  # Inside: the door's files move onto the small disk, the rest is filled,
  # the door runs there, and the wall is copied out for the check.
  cat > "$dir/inside.sh" <<EOF
set -e
mkdir -p '$dir/disk'
mount -t tmpfs -o size=64k tmpfs '$dir/disk'
cp '$dir'/*.ANS '$dir'/*.POS '$dir'/LINKTO.BBS '$dir'/DOOR.SYS '$dir'/GWT.DAT '$dir'/Wall.0 '$dir/disk/'
sed -i '1s|.*|$dir/disk/DOOR.SYS\r|' '$dir/disk/LINKTO.BBS'
touch '$dir/disk/GLYPHWAL.LOG'
dd if=/dev/zero of='$dir/disk/filler' bs=1k 2>/dev/null || true
cd '$dir/disk'
set +e
\$@
status=\$?
cp '$dir/disk/Wall.0' '$dir/Wall.after'
ls -A '$dir/disk' > '$dir/listing'
exit \$status
EOF
  run_visit full "$dir" "unshare -m bash $dir/inside.sh" add
  wait_for_file "$dir/Wall.after"
  wall_is "$dir/Wall.after" "$OLD_TEXT"
  grep -q '\.tmp' "$dir/listing" && fail "temp file left on the full disk: $(cat "$dir/listing")"
else
  echo "full disk: skipped (needs root and unshare -m)"
fi
echo "save_fails_e2e: ok"
