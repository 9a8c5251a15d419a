# Remote callers. On the inherited line (the BBS hands the door its pty on
# standard input and output) the caller sees the ANSI question and the wall;
# on a serial device (a pty pair, COM1 linked to one end in the node folder)
# the caller sees the same while the sysop's console shows the status bar.
# In both, hanging up ends the door within a second with status 0.
source "$(dirname "$0")/lib.sh"

# 1. The inherited line: the tmux pane is the caller's terminal.
dir=$WORK/inherited
make_door_folder "$dir" "COM1:" "REMOTE CALLER"
# The pane's shell ignores the hang-up, so that it outlives the pane and
# writes down the door's exit status; the door sets its own handler.
start_session caller "$dir" "trap '' HUP; $BUILD/glyphwal /N0 /G2; echo \$? > '$dir/status'; exit"
wait_for caller "Do you have ANSI?"
keys caller y
wait_for caller "[A]"
# The history: H opens its page on the caller's terminal, Q brings the wall back.
printf '12-22-2026 - 09:30:00 - Conversation 0 - SOMEONE\r\nHistorian  - an earlier line \r\n \r\n' \
  >"$dir/GLYPHWAL.LOG"
keys caller h
wait_for caller "an earlier line"
screen_of caller | head -1 | grep -q "Earlier lines of the wall" || fail "the history's title is not on row 1"
keys caller q
wait_for caller "[A]"
cp "$dir/Wall.0" "$dir/Wall.0.before" 2>/dev/null || true
"${TMUX_CMD[@]}" kill-session -t caller   # the caller hangs up: SIGHUP to the door
wait_for_file "$dir/status"
[ "$(cat "$dir/status")" = 0 ] || fail "exit status $(cat "$dir/status") after the hang-up"

# 2. A serial device.
if command -v socat >/dev/null; then
  dir=$WORK/device
  make_door_folder "$dir" "COM1:" "MODEM CALLER"
  # FOSSIL 0: the door opens COM1 itself.
  sed -i '11s/.*/0\r/' "$dir/LINKTO.BBS"
  socat pty,raw,echo=0,link="$dir/COM1" pty,raw,echo=0,link="$dir/LINE" </dev/null >/dev/null 2>&1 &
  socat_pid=$!
  BACKGROUND+=("$socat_pid")
  wait_for_file "$dir/LINE"
  start_session caller "$dir" "socat -,raw,echo=0 '$dir/LINE'"
  start_session sysop "$dir" "$BUILD/glyphwal /N0 /G2"
  wait_for caller "Do you have ANSI?"
  keys caller y
  wait_for caller "[A]"
  wait_for sysop "MODEM CALLER"
  wait_for sysop "Mins:"
  kill "$socat_pid"        # the line drops
  wait_for_file "$dir/status"
  [ "$(cat "$dir/status")" = 0 ] || fail "exit status $(cat "$dir/status")"
else
  echo "SKIPPED: the serial-device part needs socat, which is not installed"
  exit 77
fi
echo "door_remote_e2e: ok"
