# install on a real terminal: LINKTO.BBS for WILDCAT with every default, then
# the node editor copies it to node 1, and two ESCs end with status 0 and the
# terminal restored; Ctrl-C halfway through a new LINKTO.BBS ends install
# there, status 0, the old file kept. Without a terminal it says so and ends at once; help and
# version print and end without a terminal and without touching a file.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
dir=$WORK/install
mkdir -p "$dir"

# No terminal: one line on standard error, status 0, nothing written.
status=0
(cd "$dir" && "$BUILD/install" </dev/null >"$dir/out" 2>"$dir/err") || status=$?
[ "$status" = 0 ] || fail "without a terminal the status was $status"
[ "$(wc -l <"$dir/err")" = 1 ] || fail "without a terminal: $(cat "$dir/err")"
[ ! -e "$dir/LINKTO.BBS" ] || fail "wrote a link file without a terminal"
rm -f "$dir/out" "$dir/err"

# Help and version: standard output, status 0, nothing written, no terminal needed.
for option in --help -h -? /? --version; do
  status=0
  (cd "$dir" && "$BUILD/install" "$option" </dev/null >"$WORK/out" 2>"$WORK/err") || status=$?
  [ "$status" = 0 ] || fail "install $option: status $status"
  [ ! -s "$WORK/err" ] || fail "install $option wrote to standard error: $(cat "$WORK/err")"
  [ -z "$(ls -A "$dir")" ] || fail "install $option touched the folder: $(ls -A "$dir")"
  case $option in
    --version) grep -qx 'install (Glyphwall) [0-9][^ ]*' "$WORK/out" || fail "install --version: $(cat "$WORK/out")" ;;
    *) head -1 "$WORK/out" | grep -q '^Usage: install' || fail "install $option: $(cat "$WORK/out")" ;;
  esac
done

"${TMUX_CMD[@]}" new-session -d -s inst -x 80 -y 25 -c "$dir" "'$BUILD/install'; echo EXIT:\$?; sleep 30"
wait_for inst "Configuration Menu"

# Link-type menu, WILDCAT, Enter at each question.
keys inst A
wait_for inst "LINKTO.BBS Creation Menu"
keys inst A
install_defaults inst
keys inst Enter
wait_for inst "Configuration Menu"

# Node editor: load node 0 and save it as node 1.
keys inst B
wait_for inst "View/Edit configuration of which existing Node? (0-99):"
keys inst Enter
wait_for inst "------- NODE 0 -------"
wait_for inst "1) Name of DROP file: CALLINFO.BBS"
keys inst S Enter
wait_for inst "Save this information as which Node?"
keys inst 1 Enter
wait_for inst "------- NODE 1 -------"
keys inst Q Enter
wait_for inst "Configuration Menu"

# The cursor on row B, so the menu shown again after the first ESC is seen
# by its cursor back on row A.
keys inst Down
wait_for inst '$ (B) Setup Other Nodes'
keys inst Escape
wait_for inst '$ (A) Create LINKTO.BBS'
keys inst Escape
wait_for inst "EXIT:0"

expected=$WORK/expected
printf '%s\r\n' "$dir/CALLINFO.BBS" "01 01 25" "29 04 02" "05 01 06" "06 01 05 COLOR" "31 01 08" \
  "N81" "0" "2" "1" "1" >"$expected"
cmp "$expected" "$dir/LINKTO.BBS" || fail "LINKTO.BBS differs: $(od -c "$dir/LINKTO.BBS" | head -20)"
cmp "$expected" "$dir/LINKTO.1" || fail "LINKTO.1 differs: $(od -c "$dir/LINKTO.1" | head -20)"

# The terminal is back to cooked mode.
"${TMUX_CMD[@]}" respawn-pane -k -t inst "stty -a > '$dir/stty'; sleep 5"
wait_for_file "$dir/stty"
grep -q ' icanon' "$dir/stty" || fail "terminal left in raw mode"

# Ctrl-C at a line question of a new LINKTO.BBS: the run ends, the old file stays.
"${TMUX_CMD[@]}" respawn-pane -k -t inst -c "$dir" "'$BUILD/install'; echo EXIT:\$?; stty -a > '$dir/stty2'; sleep 30"
wait_for inst "Configuration Menu"
keys inst A
wait_for inst "LINKTO.BBS Creation Menu"
keys inst D
wait_for inst "Path to Drop File"
keys inst Enter
wait_for inst "Your Modem SETUP? [N81]:"
keys inst C-c
wait_for inst "Ctrl-C: install ends here"
wait_for inst "EXIT:0"
cmp "$expected" "$dir/LINKTO.BBS" || fail "Ctrl-C changed LINKTO.BBS: $(od -c "$dir/LINKTO.BBS" | head -20)"
wait_for_file "$dir/stty2"
grep -q ' icanon' "$dir/stty2" || fail "terminal left in raw mode after Ctrl-C"
echo "install_e2e: ok"
