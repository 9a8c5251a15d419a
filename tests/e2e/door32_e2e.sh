# DOOR32.SYS end to end: install writes LINKTO.BBS for package E, then the
# door reads drop files laid out line for line as Synchronet, Mystic and
# ENiGMA write them (CR LF and LF only, upper- and lower-case names). Each
# caller is on the door's standard input and output as a native door's is:
# no ANSI question when line 10 says ANSI, the alias of line 7 signs his line.
# The same file with node 0 on line 11 is the sysop's local test, whose
# status bar shows the alias and the minutes of line 9.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
dir=$WORK/door
node=$WORK/node1
mkdir -p "$dir" "$node"
cp "$REPO"/themes/*.ANS "$REPO"/themes/*.POS "$dir"/

"${TMUX_CMD[@]}" new-session -d -s inst -x 80 -y 25 -c "$dir" "'$BUILD/install'; echo EXIT:\$?; sleep 30"
wait_for inst "Configuration Menu"
keys inst A
wait_for inst "(E) Link to DOOR32 door (Door32.Sys)"
keys inst E
wait_for inst "Path to Drop File DOOR32.SYS [$dir/]:"
keys inst -l "$node/"
install_defaults inst
keys inst Enter
wait_for inst "Configuration Menu"
keys inst Escape
keys inst Escape
wait_for inst "EXIT:0"
printf '%s\r\n' "$node/DOOR32.SYS" "07 01 25" "11 01 03" "09 01 06" "10 01 01 1" "03 01 07" \
  "N81" "0" "2" "1" "1" >"$WORK/expected"
cmp "$WORK/expected" "$dir/LINKTO.BBS" || fail "LINKTO.BBS differs: $(od -c "$dir/LINKTO.BBS" | head -20)"

# write_drop FILE_NAME LINE_END LINE...: the node folder holds this one drop file.
write_drop() {
  local name=$1 end=$2
  shift 2
  rm -f "$node"/*
  for line in "$@"; do printf '%s%b' "$line" "$end"; done >"$node/$name"
}

# remote_visit BBS ALIAS: a caller with ANSI adds a line signed with his alias.
remote_visit() {
  local bbs=$1 alias=$2
  rm -f "$dir/status"
  start_session caller "$dir" "'$BUILD/glyphwal' /N0 /R /G2"
  wait_for caller "[A]"   # no ANSI question stood in the way
  # A status bar in the caller's pane would mean the door took it for a local test.
  screen_of caller | grep -qF "Mins:" && fail "$bbs: the door ran a local visit, not the caller's"
  keys caller a
  wait_for caller "You say:"
  keys caller -l "Hello from $bbs"
  keys caller Enter
  wait_for caller "Hello from $bbs"
  wait_for caller "$alias"
  keys caller q
  wait_for_file "$dir/status"
  [ "$(cat "$dir/status")" = 0 ] || fail "$bbs: exit status $(cat "$dir/status")"
  grep -q " - $alias"$'\r'"\$" "$dir/GLYPHWAL.LOG" || fail "$bbs: the log does not name $alias: $(cat -A "$dir/GLYPHWAL.LOG")"
  "${TMUX_CMD[@]}" kill-session -t caller
}

# local_test BBS ALIAS MINUTES: the drop file as it is, but node 0 on line 11.
local_test() {
  local bbs=$1 alias=$2 minutes=$3 file
  file=$(ls "$node")
  sed -i '11s/^[0-9]*/0/' "$node/$file"
  rm -f "$dir/status"
  start_session sysop "$dir" "'$BUILD/glyphwal' /N0 /G2"
  wait_for sysop "$alias"
  wait_for sysop "Mins: $minutes:"
  keys sysop q
  wait_for_file "$dir/status"
  [ "$(cat "$dir/status")" = 0 ] || fail "$bbs local: exit status $(cat "$dir/status")"
  "${TMUX_CMD[@]}" kill-session -t sysop
}

# Comm type, handle, speed, BBS, user record, real name, alias, security,
# minutes, emulation, node.
write_drop DOOR32.SYS '\r\n' 0 -1 115200 "Synchronet 3.20a" 12 "John Smith" Sparky 50 45 1 3
remote_visit Synchronet Sparky
local_test Synchronet Sparky 45

write_drop door32.sys '\n' 0 -1 38400 "Synchronet 3.20a" 12 "John Smith" Lowdown 50 33 1 1
remote_visit "Synchronet, lower case, LF" Lowdown
local_test "Synchronet, lower case, LF" Lowdown 33

# Mystic before 1.12 redirects standard input and output and writes 0 beside the handle.
write_drop door32.sys '\r\n' 0 412 38400 "Mystic BBS v1.10 A38" 7 "Jane Roe" "Night Owl" 20 60 1 2
remote_visit Mystic "Night Owl"
local_test Mystic "Night Owl" 60

# Or telnet with the handle 0: standard input itself, the pty the caller is on.
write_drop door32.sys '\r\n' 2 0 38400 "Mystic BBS v1.10 A38" 7 "Jane Roe" "Owl Two" 20 60 1 2
remote_visit "Mystic, telnet on handle 0" "Owl Two"

write_drop DOOR32.SYS '\r\n' 2 -1 0 "ENiGMA 0.0.14-beta" 3 "Alan Poe" Raven 10 546 1 4
remote_visit ENiGMA Raven
local_test ENiGMA Raven 546

# Line 10 saying ASCII brings the ANSI question back.
write_drop DOOR32.SYS '\r\n' 2 -1 0 "Mystic BBS v1.12 A49" 7 "Jane Roe" Mono 20 60 0 2
start_session caller "$dir" "'$BUILD/glyphwal' /N0 /G2"
wait_for caller "Do you have ANSI?"
echo "door32_e2e: ok"
