# Shared pieces of the end-to-end scripts: a door folder, a tmux session of
# 80 x 25, and waiting for what the screen shows, with a deadline.
set -euo pipefail
BUILD=${1:?build folder}
REPO=${2:?source folder}
WORK=$(mktemp -d)
SOCK="gw-e2e-$$"
TMUX_CMD=(tmux -L "$SOCK" -f /dev/null)

BACKGROUND=()
cleanup() {
  "${TMUX_CMD[@]}" kill-server >/dev/null 2>&1 || true
  for pid in "${BACKGROUND[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for pane in $("${TMUX_CMD[@]}" list-panes -a -F '#{session_name}' 2>/dev/null | sort -u); do
    echo "--- screen of $pane:" >&2
    "${TMUX_CMD[@]}" capture-pane -p -t "$pane" >&2 || true
  done
  exit 1
}

# A door folder with the themes, a link file for DOOR.SYS and a drop file.
#   make_door_folder DIR PORT_TEXT NAME
make_door_folder() {
  local dir=$1 port=$2 name=$3
  mkdir -p "$dir"
  cp "$REPO"/themes/*.ANS "$REPO"/themes/*.POS "$dir"/
  printf '%s\r\n' "$dir/DOOR.SYS" "10 01 25" "01 04 02" "19 01 06" "20 01 02 GR RIP" "02 01 07" \
    "N81" "0" "2" "1" "1" > "$dir/LINKTO.BBS"
  {
    for i in $(seq 1 52); do
      case $i in
        1) echo "$port" ;;
        2) echo "38400" ;;
        10) echo "$name" ;;
        19) echo "30" ;;
        20) echo "NG" ;;
        *) echo "0" ;;
      esac
    done
  } | sed 's/$/\r/' > "$dir/DOOR.SYS"
}

# start_session NAME DIR COMMAND...: the command runs in a pane of 80 x 25 and
# its exit status lands in DIR/status.
start_session() {
  local name=$1 dir=$2
  shift 2
  "${TMUX_CMD[@]}" new-session -d -s "$name" -x 80 -y 25 -c "$dir" \
    "$* ; echo \$? > '$dir/status'; sleep 30"  </dev/null >/dev/null 2>&1
}

screen_of() { "${TMUX_CMD[@]}" capture-pane -p -t "$1"; }

# wait_for SESSION TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
  local session=$1 text=$2 limit=${3:-10}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if screen_of "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen of $session never showed: $text"
}

# wait_for_file FILE [SECONDS]: until FILE exists (and, for a plain file, is not empty).
wait_for_file() {
  local file=$1 limit=${2:-10}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if [ -s "$file" ] || [ -c "$file" ]; then return 0; fi
    sleep 0.05
  done
  fail "never appeared: $file"
}

keys() { "${TMUX_CMD[@]}" send-keys -t "$1" "${@:2}"; }

# install_defaults SESSION: install stands at its path question (an answer
# typed or not); Enter there and at each modem question, up to the report.
install_defaults() {
  local prompt
  for prompt in "Your Modem SETUP? [N81]:" "Your IRQ (0 is default, or 2 through 7) [0]:" \
    "Handshaking: 0=None, 1=XON/XOFF, 2=RTS/CTS, 3=Both [2]:" "Locked Com Port? 0=NO, 1=YES [1]:" \
    "Fossil Driver in use? 0=NO, 1=YES [1]:" "Press <enter> to continue"; do
    keys "$1" Enter
    wait_for "$1" "$prompt"
  done
}
