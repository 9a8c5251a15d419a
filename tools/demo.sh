#!/usr/bin/env bash
# Builds the door and stands you in front of the wall in a local visit: you,
# by your login name, are the caller. Everything happens in <repo>/demo, made
# afresh each time: the themes, a link file and a DOOR.SYS as a BBS would
# write them for a caller at the sysop's console.
#   tools/demo.sh            theme 0 (SEAFLOOR)
#   tools/demo.sh /G1 /A     any door options are passed on
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$repo/build
demo=$repo/demo

cmake -S "$repo" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" --target glyphwal

rm -rf "$demo"
mkdir -p "$demo"
cp "$repo"/themes/*.ANS "$repo"/themes/*.POS "$demo"/

# The caller: the login name, upper-cased as a BBS keeps its users' names.
# Only what a drop-file line can hold: no line ends, at most 25 characters.
caller=$(id -un 2>/dev/null || echo SYSOP)
caller=$(printf '%s' "$caller" | tr -d '\r\n' | tr '[:lower:]' '[:upper:]' | cut -c1-25)
[ -n "$caller" ] || caller=SYSOP

# Writes its arguments as lines ended by CR LF.
crlf() { printf '%s\r\n' "$@"; }

# The link file, Gap preset: DOOR.SYS, name on line 10, port on line 1 from
# column 4 ("COM0:" gives 0, a local visit), minutes on 19, graphics on 20,
# speed on 2; framing N81, usual IRQ, RTS/CTS, locked speed, FOSSIL.
crlf "$demo/DOOR.SYS" "10 01 25" "01 04 02" "19 01 06" "20 01 02 GR RIP" "02 01 07" \
  "N81" "0" "2" "1" "1" >"$demo/LINKTO.BBS"

today=$(date +%m/%d/%y)
now=$(date +%H:%M)
crlf \
  "COM0:" \
  "38400" \
  "8" \
  "1" \
  "N" \
  "Y" \
  "N" \
  "N" \
  "N" \
  "$caller" \
  "Local console" \
  "000-000-0000" \
  "000-000-0000" \
  "" \
  "100" \
  "1" \
  "$today" \
  "3600" \
  "60" \
  "GR" \
  "24" \
  "N" \
  "A" \
  "1" \
  "12/31/99" \
  "1" \
  "Z" \
  "0" \
  "0" \
  "0" \
  "9999" \
  "01/01/80" \
  "$demo/" \
  "$demo/" \
  "$caller" \
  "$caller" \
  "00:00" \
  "N" \
  "N" \
  "Y" \
  "7" \
  "0" \
  "$today" \
  "$now" \
  "$now" \
  "9999" \
  "0" \
  "0" \
  "0" \
  "Demo visit" \
  "0" \
  "0" >"$demo/DOOR.SYS"

cd "$demo"
exec "$build/glyphwal" /N0 "$@"
