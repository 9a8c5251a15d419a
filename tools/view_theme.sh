#!/usr/bin/env bash
# Shows a theme's art the way a caller's terminal gets it (line ends dropped,
# CP437 turned into the terminal's UTF-8) in a detached 80 x 25 tmux window,
# and prints the window with its colours.
#   tools/view_theme.sh themes/SEAFLOOR.ANS         coloured
#   PLAIN=1 tools/view_theme.sh themes/SEAFLOOR.ANS characters only
set -euo pipefail
art=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[ -r "$art" ] || { echo "cannot read $1" >&2; exit 1; }
work=$(mktemp -d)
session="gwview-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT
# The art is shown, then a flag file says it is all on the screen.
cat >"$work/show" <<SCRIPT
printf '\033[0m\033[2J\033[H'
tr -d '\r\n' <'$art' | iconv -f CP437 -t UTF-8
touch '$work/shown'
exec sleep 3600
SCRIPT
LANG=C.UTF-8 tmux -u new-session -d -s "$session" -x 80 -y 25 "sh '$work/show'"
for _ in $(seq 1 100); do
  [ -e "$work/shown" ] && break
  sleep 0.1
done
[ -e "$work/shown" ] || { echo "the art did not appear within 10 s" >&2; exit 1; }
if [ -n "${PLAIN:-}" ]; then
  tmux capture-pane -p -N -t "$session"
else
  tmux capture-pane -p -e -N -t "$session"
fi
