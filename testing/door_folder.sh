#!/usr/bin/env bash
# A door folder as a BBS leaves it for one visit, the one the scripts share
# (the end-to-end tests, the benchmarks, the demo): the themes of the source
# tree, a link file of the DOOR.SYS preset and the caller's DOOR.SYS.
#
#   testing/door_folder.sh [options] DIR PORT CALLER
#     PORT               line 1 of DOOR.SYS: COM1: is a remote caller on the
#                        inherited line, COM0: a local visit
#     --minutes N        the time he has left (60)
#     --graphics WORD    line 20: GR means colour; anything else brings the ANSI question (GR)
#     --link NAME        the link file's name (LINKTO.BBS)
#     --no-link          no link file: the DOOR.SYS alone
#     --drop NAME        the drop file's name (DOOR.SYS)
#     --source DIR       the source tree whose themes/ to copy (this script's)
#     --no-themes        the link and drop files alone
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes=60 graphics=GR link=LINKTO.BBS drop=DOOR.SYS themes=yes
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2; shift 2 ;;
    --graphics) graphics=$2; shift 2 ;;
    --link) link=$2; shift 2 ;;
    --no-link) link=""; shift ;;
    --drop) drop=$2; shift 2 ;;
    --source) source_dir=$2; shift 2 ;;
    --no-themes) themes=no; shift ;;
    --) shift; break ;;
    -*) echo "door_folder.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || { echo "usage: door_folder.sh [options] DIR PORT CALLER" >&2; exit 2; }
dir=$1 port=$2 caller=$3

mkdir -p "$dir"
if [ "$themes" = yes ]; then
  cp "$source_dir"/themes/*.ANS "$source_dir"/themes/*.POS "$dir"/
fi

# Writes its arguments as lines ended by CR LF.
crlf() { printf '%s\r\n' "$@"; }

# The DOOR.SYS preset: name on line 10, port on line 1 from column 4 ("COM0:"
# gives 0, a local visit), minutes on 19, graphics on 20, speed on 2; then
# framing N81, the usual IRQ, RTS/CTS, a locked speed, the inherited line.
if [ -n "$link" ]; then
  crlf "$dir/$drop" "10 01 25" "01 04 02" "19 01 06" "20 01 02 GR RIP" "02 01 07" \
    "N81" "0" "2" "1" "1" >"$dir/$link"
fi

# 52 lines; the door reads only the five above, the rest are zeros.
for line in $(seq 1 52); do
  case $line in
    1) crlf "$port" ;;
    2) crlf "38400" ;;
    10) crlf "$caller" ;;
    19) crlf "$minutes" ;;
    20) crlf "$graphics" ;;
    *) crlf "0" ;;
  esac
done >"$dir/$drop"
