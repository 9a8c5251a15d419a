# The README's demo, tools/demo.sh, on a terminal of 80 x 25: the door options
# after it reach the door (/A asks first, and No leaves), the login name is the caller, and
# the visit ends with status 0. On a machine without GoogleTest, what the
# build's configuring noted is said after the visit, where it stays on the
# screen (a cmake that notes it stands in for such a machine). A stop signal
# to the demo ends the door too.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
trap 'cleanup; rm -rf "$REPO/demo"' EXIT
caller=$(id -un | tr '[:lower:]' '[:upper:]' | cut -c1-22)

start_session demo "$WORK" "BUILD_DIR='$BUILD' '$REPO/tools/demo.sh' /G1 /A"
wait_for demo "Do you want to add your own line?" 60
wait_for demo "$caller"
keys demo n  # no: the door leaves, as /A has it
wait_for_file "$WORK/status"
[ "$(cat "$WORK/status")" = 0 ] || fail "tools/demo.sh ended with status $(cat "$WORK/status")"
screen_of demo | grep -q "Note:" && fail "a note where GoogleTest is installed"
tr -d '\r' < "$REPO/demo/GWT.DAT" | grep -qx '1 BRICKWAL' || fail "the demo folder has no theme list"

# A stop signal to the demo reaches the door: the visit ends, nothing is left running.
rm -f "$WORK/status"
"${TMUX_CMD[@]}" kill-session -t demo
start_session demo "$WORK" "BUILD_DIR='$BUILD' '$REPO/tools/demo.sh'"
wait_for demo "Mins:"
shell=$("${TMUX_CMD[@]}" display -p -t demo '#{pane_pid}')
demo_pid=$(pgrep -P "$shell" -f demo.sh | head -1)
door_pid=$(pgrep -P "$demo_pid" glyphwal | head -1)
[ -n "$door_pid" ] || fail "no door below the demo (shell $shell, demo ${demo_pid:-none})"
kill -TERM "$demo_pid"
wait_for_file "$WORK/status"
wait_gone "$door_pid" "the door ran on after the demo was stopped"

# A machine without GoogleTest: configuring says so, the build is the real one's.
mkdir -p "$WORK/bin" "$WORK/no-gtest"
cat > "$WORK/bin/cmake" <<'CMAKE'
#!/bin/sh
[ "$1" = --build ] && exit 0
echo "Note: GoogleTest (libgtest-dev) is not installed: the programs are built without their tests" >&2
CMAKE
chmod +x "$WORK/bin/cmake"
ln -s "$BUILD/glyphwal" "$WORK/no-gtest/glyphwal"
rm -f "$WORK/status"
"${TMUX_CMD[@]}" kill-session -t demo
start_session demo "$WORK" "PATH='$WORK/bin':\$PATH BUILD_DIR='$WORK/no-gtest' '$REPO/tools/demo.sh'"
wait_for demo "Mins:"
screen_of demo | grep -q "GoogleTest" && fail "the note showed while the wall was up, to be drawn over"
keys demo q
wait_for_file "$WORK/status"
[ "$(cat "$WORK/status")" = 0 ] || fail "tools/demo.sh ended with status $(cat "$WORK/status")"
wait_for demo "Note: GoogleTest (libgtest-dev) is not installed"
echo "demo_e2e: ok"
