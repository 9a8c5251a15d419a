# A local visit on the sysop's console: the ANSI question, the wall with the
# status bar, a line added and seen on the redrawn wall, and a menu key that
# leaves with status 0, the terminal restored and left as it was found.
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
# The sysop's terminal as the door found it: the status bar gone with the
# visit, the screen empty, the cursor at the top where the shell goes on.
screen_of door | grep -q "Mins:" && fail "the status bar stayed after the visit"
[ -z "$(screen_of door | tr -d ' \n')" ] || fail "the door left something on the screen"
[ "$("${TMUX_CMD[@]}" display -p -t door '#{cursor_y},#{cursor_x}')" = "0,0" ] ||
  fail "the cursor was left at $("${TMUX_CMD[@]}" display -p -t door '#{cursor_y},#{cursor_x}') (row,column from 0)"
grep -q "Hello from the end-to-end test" "$dir/Wall.0" || fail "the line is not in Wall.0"
grep -q "JOHN DOE" "$dir/GLYPHWAL.LOG" || fail "no log entry"
# The terminal is back to cooked mode: the shell's echo works again.
"${TMUX_CMD[@]}" respawn-pane -k -t door "stty -a > '$dir/stty'; sleep 5"
wait_for_file "$dir/stty"
grep -q ' icanon' "$dir/stty" || fail "terminal left in raw mode"
echo "door_local_e2e: ok"
