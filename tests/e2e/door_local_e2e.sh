# A local visit on the sysop's console: the ANSI question, the wall with the
# status bar, a line added and seen on the redrawn wall, and a menu key that
# leaves with status 0 and the terminal restored.
source "$(dirname "$0")/lib.sh"
dir=$WORK/door
make_door_folder "$dir" "COM0:" "JOHN DOE"
start_session door "$dir" "$BUILD/glyphwal /N0 /G2"
wait_for door "Do you have ANSI?"
keys door Enter
wait_for door "JOHN DOE"
wait_for door "Mins:"
keys door a
wait_for door "You say:"
keys door -l "Hello from the end-to-end test"
keys door Enter
wait_for door "Signature"
keys door -l "Tester"
keys door Enter
wait_for door "Hello from the end-to-end test"
wait_for door "Tester"
keys door q
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "exit status $(cat "$dir/status")"
grep -q "Hello from the end-to-end test" "$dir/Wall.0" || fail "the line is not in Wall.0"
grep -q "JOHN DOE" "$dir/GLYPHWAL.LOG" || fail "no log entry"
# The terminal is back to cooked mode: the shell's echo works again.
"${TMUX_CMD[@]}" respawn-pane -k -t door "stty -a > '$dir/stty'; sleep 5"
wait_for_file "$dir/stty"
grep -q ' icanon' "$dir/stty" || fail "terminal left in raw mode"
echo "door_local_e2e: ok"
