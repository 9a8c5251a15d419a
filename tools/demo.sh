#!/usr/bin/env bash
# Builds the door and stands you in front of the wall in a local visit: you,
# by your login name, are the caller. Everything happens in <repo>/demo, made
# afresh each time: the themes, a link file and a DOOR.SYS as a BBS would
# write them for a caller at the sysop's console. It wants a terminal of at
# least 80 x 25 (on 80 x 24 the status bar's row 25 is missing).
#   tools/demo.sh            theme 0 (SEAFLOOR)
#   tools/demo.sh /G1 /A     any door options are passed on
# BUILD_DIR names another build folder than <repo>/build.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
demo=$repo/demo

# What configuring says (a note that GoogleTest is missing, say) would scroll
# away under the build's progress and the door's screen: it is kept and said
# after the visit, where it stays.
mkdir -p "$build"
configured=$build/demo-configure.log
cmake -S "$repo" -B "$build" >"$configured" 2>&1 || { cat "$configured" >&2; exit 1; }
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target glyphwal

rm -rf "$demo"

# The caller: the login name, upper-cased as a BBS keeps its users' names.
# Only what a drop-file line can hold: no line ends, at most 25 characters.
caller=$(id -un 2>/dev/null || echo SYSOP)
caller=$(printf '%s' "$caller" | tr -d '\r\n' | tr '[:lower:]' '[:upper:]' | cut -c1-25)
[ -n "$caller" ] || caller=SYSOP

# At the sysop's console (COM0:), with an hour and colour.
bash "$repo/testing/door_folder.sh" --source "$repo" "$demo" "COM0:" "$caller"

cd "$demo"
# The door runs as a child, so that the notes can follow it; a stop signal
# to this script reaches the door, which ends its visit as for a hang-up.
"$build/glyphwal" /N0 "$@" <&0 &
door=$!
trap 'kill -TERM "$door" 2>/dev/null' TERM HUP INT
status=0
while :; do
  wait "$door" && status=0 || status=$?
  kill -0 "$door" 2>/dev/null || break  # a signal ended the wait, not the door
done
grep '^Note:' "$configured" || true
exit "$status"
