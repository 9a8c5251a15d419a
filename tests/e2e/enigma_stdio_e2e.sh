# The README's ENiGMA½ guide, end to end over real telnet on 127.0.0.1: a
# door folder made by glyphwall-newdoor, LINKTO.BBS written by install as the
# first run says, and a telnet server (inetutils telnetd, started per
# connection like inetd does) that plays the BBS: it writes the node's
# DOOR.SYS in its own folder and runs the guide's `cmd` with its `args`, the
# placeholders filled in, on the caller's pseudo-terminal (`io: stdio`).
# Callers on nodes 1 and 2 connect with a real telnet client and each adds a
# line; the log names them both and the wall holds both lines. The telnet
# ends at the BBS, as ENiGMA½'s own server ends it: the door reads plain
# bytes on its pseudo-terminal (socket_mode_e2e has a caller's telnet bytes
# reach the door itself).
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
REPO=$(cd "$REPO" && pwd)

telnetd=/usr/sbin/telnetd
if ! { [ -x "$telnetd" ] && "$telnetd" --version 2>&1 | grep -qi inetutils; }; then
  echo "SKIPPED: inetutils-telnetd is not installed"; exit 77
fi
if ! command -v inetutils-telnet >/dev/null; then
  echo "SKIPPED: inetutils-telnet is not installed"; exit 77
fi
command -v socat >/dev/null || { echo "SKIPPED: socat is not installed"; exit 77; }
command -v python3 >/dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }

# The guide's menu entry, as the README gives it.
entry=$(sed -n '/^### ENiGMA/,/^### /p' "$REPO/README.md" | sed -n '/^```hjson/,/^```$/p')
[ -n "$entry" ] || fail "no hjson menu entry in the README's ENiGMA½ guide"
guide_cmd=$(sed -n 's/^ *cmd: *//p' <<<"$entry")
guide_args=$(sed -n 's/^ *args: *\[\(.*\)\] *$/\1/p' <<<"$entry")
grep -q '^ *io: *stdio *$' <<<"$entry" || fail "the guide does not say io: stdio"
grep -q '^ *dropFileType: *DOOR *$' <<<"$entry" || fail "the guide does not say dropFileType: DOOR"
[ -n "$guide_cmd" ] && [ -n "$guide_args" ] || fail "no cmd or args in: $entry"
guide_folder=$(dirname "$guide_cmd")

# The door folder where the guide has it, moved below our work folder.
stage_install "$WORK/stage"
door=$WORK/root$guide_folder
GLYPHWALL_FILES=$FILES "$NEWDOOR" "$door" >/dev/null || fail "glyphwall-newdoor failed"
write_link_file "$door" D
cmd=$WORK/root$guide_cmd
[ -x "$cmd" ] || fail "the guide's cmd $guide_cmd is not what glyphwall-newdoor wrote"

# The BBS for one connection: the next node number, its DOOR.SYS in the
# BBS's own drop-file folder, then the door as the guide's entry says.
nodes=$WORK/enigma/drop
mkdir -p "$nodes"
cat > "$WORK/bbs.sh" <<SCRIPT
#!/bin/bash
set -eu
exec 9>"$nodes/.lock"; flock 9
node=1
while [ -e "$nodes/node\$node" ]; do node=\$((node + 1)); done
mkdir "$nodes/node\$node"
exec 9>&-
drop="$nodes/node\$node/DOOR.SYS"
python3 "$REPO/testing/door_folder.py" door-sys "\$drop" "TELNET CALLER \$node"
args=()
for word in $guide_args; do
  word=\${word%,}; word=\${word#\\"}; word=\${word%\\"}
  word=\${word//\{node\}/\$node}; word=\${word//\{dropFilePath\}/\$drop}
  args+=("\$word")
done
exec "$cmd" "\${args[@]}"
SCRIPT
chmod +x "$WORK/bbs.sh"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
  "EXEC:$telnetd -h -E $WORK/bbs.sh,nofork" </dev/null >"$WORK/socat.log" 2>&1 &
BACKGROUND+=($!)
deadline=$((SECONDS + DEADLINE))
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the telnet server never listened: $(cat "$WORK/socat.log")"
  sleep 0.05
done

# Two callers, one after the other, on nodes 1 and 2.
for node in 1 2; do
  remote_caller_adds_line "caller$node" "inetutils-telnet 127.0.0.1 $port" "line from node $node" "caller$node"
done

log=$door/GLYPHWAL.LOG
for node in 1 2; do
  grep -q "TELNET CALLER $node" "$log" || fail "the log does not name node $node's caller: $(cat "$log")"
  grep -q "line from node $node" "$log" || fail "the log lacks node $node's line"
  grep -q "line from node $node" "$door/Wall.0" || fail "the wall lacks node $node's line"
done
echo "enigma_stdio_e2e: ok"
