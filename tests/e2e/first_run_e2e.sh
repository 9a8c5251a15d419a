# The README's first run, as written, on two three-node BBSes: one numbers
# its nodes 0, 1, 2, the other 1, 2, 3 (a one-node BBS is the first node of
# either). glyphwall-newdoor makes the door folder, install writes the one
# LINKTO.BBS (A, D, Enter at every question), and the BBS runs the wrapper
# with the node and the drop file in that node's own folder: every caller
# adds his line as himself. The second BBS passes the drop file's folder
# (as Mystic and Synchronet do) instead of its full path.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
command -v python3 >/dev/null || { echo "SKIPPED: python3 is not installed"; exit 77; }
stage_install "$WORK/stage"

for nodes in "0 1 2" "1 2 3"; do
  bbs=$WORK/bbs-${nodes// /}
  door=$bbs/doors/glyphwall
  GLYPHWALL_FILES=$FILES "$NEWDOOR" "$door" >/dev/null || fail "glyphwall-newdoor failed"
  write_link_file "$door" D
  for node in $nodes; do
    mkdir -p "$bbs/node$node"
    write_door_sys "$bbs/node$node/DOOR.SYS" "CALLER ON NODE $node"
    drop=$bbs/node$node/DOOR.SYS
    [ "$nodes" = "0 1 2" ] || drop=$bbs/node$node/
    remote_caller_adds_line "node$node" "$door/glyphwall.sh $node $drop" "hello from node $node" "n$node"
  done
  for node in $nodes; do
    grep -A1 "CALLER ON NODE $node" "$door/GLYPHWAL.LOG" | grep -q "hello from node $node" ||
      fail "nodes $nodes: node $node's line is not logged as his: $(cat "$door/GLYPHWAL.LOG")"
  done
  [ "$(grep -c 'CALLER ON NODE' "$door/GLYPHWAL.LOG")" = 3 ] || fail "nodes $nodes: $(cat "$door/GLYPHWAL.LOG")"
  ls "$door" | grep -q '^LINKTO\.[0-9]' && fail "nodes $nodes: a node link file appeared: $(ls "$door")"
done
echo "first_run_e2e: ok"
