# Envy as its guide sets it up: Envy runs envy.sh (written by
# glyphwall-newdoor) with the node number alone, in its own folder, where it
# has written the node's door.sys and door32.sys, in lower case, into
# temp/<node>/. With the link file for DOOR.SYS the caller signs the log with
# his real name; with the one for DOOR32.SYS, with his alias.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
command -v python3 >/dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }
stage_install "$WORK/stage"
door=$WORK/doors/glyphwall
GLYPHWALL_FILES=$FILES "$NEWDOOR" "$door" >/dev/null || fail "glyphwall-newdoor failed"
[ -x "$door/envy.sh" ] || fail "glyphwall-newdoor wrote no envy.sh"

envy=$WORK/envy  # (a drop file's path holds no blank: see the README's /D)
mkdir -p "$envy/temp/1"
write_door_sys "$envy/temp/1/door.sys" "JOHN REAL"
# DOOR32.SYS: stdio (0), the speed, the BBS, the user record, the real name,
# the alias, the security level, minutes left, ANSI, the node.
printf '0\r\n0\r\n38400\r\nEnvy\r\n12\r\nJohn Real\r\nSPARKY\r\n50\r\n45\r\n1\r\n1\r\n' > "$envy/temp/1/door32.sys"

write_link_file "$door" D
remote_caller_adds_line real "cd '$envy' && '$door/envy.sh' 1" "signed with the real name" real
grep -A1 '^.* - Conversation 0 - JOHN REAL' "$door/GLYPHWAL.LOG" | grep -q "signed with the real name" ||
  fail "door.sys: the log does not have the real name: $(cat "$door/GLYPHWAL.LOG")"

write_link_file "$door" E
remote_caller_adds_line alias "cd '$envy' && '$door/envy.sh' 1" "signed with the alias" alias
grep -A1 '^.* - Conversation 0 - SPARKY' "$door/GLYPHWAL.LOG" | grep -q "signed with the alias" ||
  fail "door32.sys: the log does not have the alias: $(cat "$door/GLYPHWAL.LOG")"
[ ! -e "$door/GLYPHWAL.ERR" ] || fail "GLYPHWAL.ERR: $(cat "$door/GLYPHWAL.ERR")"
echo "envy_e2e: ok"
