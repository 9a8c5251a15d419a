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

# A door folder with the themes, a link file for DOOR.SYS and a drop file
# (testing/door_folder.sh): a caller with 30 minutes whose drop file does not
# say colour, so the door asks.
#   make_door_folder DIR PORT_TEXT NAME
make_door_folder() {
  bash "$REPO/testing/door_folder.sh" --source "$REPO" --minutes 30 --graphics NG "$1" "$2" "$3"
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

# Seconds any one awaited thing may take. Generous on purpose: the suite
# runs whole, and again under sanitizers, on a machine others load; every
# wait ends the moment it sees what it waits for, so only a failing run
# waits this long.
DEADLINE=60

# wait_for SESSION TEXT [SECONDS]: until the screen shows TEXT.
wait_for() {
  local session=$1 text=$2 limit=${3:-$DEADLINE}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if screen_of "$session" | grep -qF -- "$text"; then return 0; fi
    sleep 0.05
  done
  fail "screen of $session never showed: $text"
}

# wait_for_file FILE [SECONDS]: until FILE exists (and, for a plain file, is not empty).
wait_for_file() {
  local file=$1 limit=${2:-$DEADLINE}
  local deadline=$((SECONDS + limit))
  while [ $SECONDS -lt $deadline ]; do
    if [ -s "$file" ] || [ -c "$file" ]; then return 0; fi
    sleep 0.05
  done
  fail "never appeared: $file"
}

# wait_gone PID WHY: until process PID has ended; WHY is the failure if it runs on.
wait_gone() {
  local deadline=$((SECONDS + DEADLINE))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "$2"
    sleep 0.05
  done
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

# write_link_file DIR LETTER [COMMAND-PREFIX...]: the README's first run of
# install in the door folder DIR: A, the drop file's letter, Enter at the
# folder and at each line question; LINKTO.BBS is then there. The prefix
# (e.g. runuser -u bbs --) runs install as the BBS's user.
write_link_file() {
  local dir=$1 letter=$2
  shift 2
  local quoted="" word
  for word in "$@"; do quoted+="'$word' "; done
  "${TMUX_CMD[@]}" new-session -d -s linkfile -x 80 -y 25 -c "$dir" \
    "$quoted./install; echo EXIT:\$?; sleep 30" </dev/null >/dev/null 2>&1
  wait_for linkfile "Configuration Menu"
  keys linkfile A
  wait_for linkfile "LINKTO.BBS Creation Menu"
  keys linkfile "$letter"
  wait_for linkfile "Path to Drop File"
  install_defaults linkfile
  keys linkfile Enter
  wait_for linkfile "Configuration Menu"
  # ESC leaves the menu (a first ESC may only bring the cursor home).
  local tries deadline
  for tries in 1 2 3; do
    keys linkfile Escape
    deadline=$((SECONDS + 3))
    while [ $SECONDS -lt $deadline ] && ! screen_of linkfile | grep -q "EXIT:0"; do sleep 0.05; done
    screen_of linkfile | grep -q "EXIT:0" && break
  done
  wait_for linkfile "EXIT:0"
  "${TMUX_CMD[@]}" kill-session -t linkfile
  [ -s "$dir/LINKTO.BBS" ] || fail "install wrote no LINKTO.BBS in $dir"
}

# stage_install DIR: the build's `cmake --install` below DIR; sets FILES (the
# programs and themes) and NEWDOOR (glyphwall-newdoor) from it.
stage_install() {
  DESTDIR=$1 cmake --install "$BUILD" >/dev/null
  FILES=$(dirname "$(find "$1" -type f -name glyphwal | head -1)")
  NEWDOOR=$(find "$1" -type f -name glyphwall-newdoor | head -1)
  [ -x "$FILES/glyphwal" ] && [ -x "$NEWDOOR" ] || fail "cmake --install laid out no programs in $1"
}

# remote_caller_adds_line SESSION COMMAND TEXT SIGNATURE: COMMAND runs in a
# tmux pane that is the caller's line; the caller waits for the wall, adds
# TEXT signed SIGNATURE, sees it on the wall and leaves. Returns once the
# command has ended.
remote_caller_adds_line() {
  local session=$1 command=$2 text=$3 sig=$4
  mkdir -p "$WORK/$session"
  start_session "$session" "$WORK/$session" "$command"
  wait_for "$session" "[A]"
  keys "$session" a
  wait_for "$session" "You say:"
  keys "$session" -l "$text"
  wait_for "$session" "$text"  # the echo first: Enter goes alone
  keys "$session" Enter
  wait_for "$session" "Signature"
  keys "$session" -l "$sig"
  wait_for "$session" "$sig"
  keys "$session" Enter
  wait_for "$session" "[A]"
  keys "$session" q
  wait_for_file "$WORK/$session/status"
  "${TMUX_CMD[@]}" kill-session -t "$session" 2>/dev/null || true
}

# write_door_sys FILE CALLER: a DOOR.SYS for a remote caller (COM1:) with an
# hour left, in colour, as a BBS writes it for a native door.
write_door_sys() { python3 "$REPO/testing/door_folder.py" door-sys "$1" "$2"; }
