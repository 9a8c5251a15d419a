# The door's command line as Linux BBSes give it: --help and --version answer
# on stdout and touch no file; /N100 is refused with a message and status 0;
# one LINKTO.BBS with -D serves a node whose drop file lies in its own folder.
source "$(dirname "$0")/lib.sh"

# 1. Usage and version: printed, status 0, the folder stays empty.
empty=$WORK/empty
mkdir -p "$empty"
for option in --help -h -? /? "/N2 --help"; do
  # shellcheck disable=SC2086  # "/N2 --help" is two words on purpose
  out=$(cd "$empty" && "$BUILD/glyphwal" $option </dev/null) || fail "$option: exit status $?"
  grep -q "Usage: glyphwal" <<<"$out" || fail "$option printed: $out"
done
out=$(cd "$empty" && "$BUILD/glyphwal" --version </dev/null) || fail "--version: exit status $?"
[ "$out" = "glyphwal (Glyphwall) 1.0b" ] || fail "--version printed: $out"
[ -z "$(ls -A "$empty")" ] || fail "files created: $(ls -A "$empty")"

# 2. A node number outside 0-99: a clear line in the error log, status 0, and
# neither node 10's link file read nor a theme list created. Before the line
# is open the terminal may be the caller's: it gets one line that names
# nothing of the system (not the report), and the door ends two seconds on.
dir=$WORK/node100
make_door_folder "$dir" "COM0:" "JOHN DOE"
mv "$dir/LINKTO.BBS" "$dir/LINKTO.10"
start_session refused "$dir" "$BUILD/glyphwal /N100"
wait_for refused "Glyphwall cannot start now; the sysop's GLYPHWAL.ERR says why."
told=$SECONDS
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "/N100: exit status $(cat "$dir/status")"
[ $((SECONDS - told)) -ge 1 ] || fail "/N100: the door did not wait after its line"
screen_of refused | grep -q "Node number\|Error Encountered\|$dir" && fail "/N100: the terminal was shown the report: $(screen_of refused)"
grep -q "Node 0 - Node number 100 is outside 0-99" "$dir/GLYPHWAL.ERR" || fail "/N100: error log: $(cat "$dir/GLYPHWAL.ERR")"
[ ! -e "$dir/GWT.DAT" ] || fail "/N100 created GWT.DAT"

# 3. One LINKTO.BBS naming no folder; -D gives node 2's. The caller on the
# inherited line gets node 2's wall; the drop file's name is lower case.
dir=$WORK/bbs
make_door_folder "$dir/door" "COM1:" "NODE TWO"
mkdir -p "$dir/node2"
mv "$dir/door/DOOR.SYS" "$dir/node2/door.sys"
sed -i "1s|.*|DOOR.SYS\r|" "$dir/door/LINKTO.BBS"
start_session node2 "$dir/door" "$BUILD/glyphwal -N2 -D$dir/node2 -G2"
wait_for node2 "Do you have ANSI?"
keys node2 y
wait_for node2 "[A]"
keys node2 q
wait_for_file "$dir/door/status"
[ "$(cat "$dir/door/status")" = 0 ] || fail "-N2 -D: exit status $(cat "$dir/door/status")"
[ -e "$dir/door/Wall.0" ] || fail "-N2 -D: no wall file: the visit did not run"
echo "command_line_e2e: ok"
