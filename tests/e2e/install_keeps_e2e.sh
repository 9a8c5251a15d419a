# install stopped in the middle of its questions (killed, terminated, its
# terminal closed) leaves the old link files byte for byte, and no stray
# file behind; only the last answer replaces LINKTO.BBS.
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$BUILD" && pwd)
dir=$WORK/door
mkdir -p "$dir"
# A hand-written file install would never write: LF line ends, a twelfth line.
printf '%s\n' /bbs/node1/DOOR.SYS "10 01 25" "01 04 02" "19 01 06" "20 01 02 GR RIP" "02 01 07" \
  N81 0 2 1 1 "kept by hand" >"$WORK/old"
printf '%s\r\n' /bbs/node2/DOOR.SYS "10 01 25" "01 04 02" "19 01 06" "20 01 02 GR RIP" "02 01 07" \
  N81 0 2 1 1 >"$WORK/old1"

# start_install: install in a fresh pane; its pid is the pane's.
start_install() {
  cp "$WORK/old" "$dir/LINKTO.BBS"
  cp "$WORK/old1" "$dir/LINKTO.1"
  "${TMUX_CMD[@]}" new-session -d -s inst -x 80 -y 25 -c "$dir" "exec '$BUILD/install'"
  wait_for inst "Configuration Menu"
  pid=$("${TMUX_CMD[@]}" display-message -p -t inst '#{pane_pid}')
}

# stop HOW: KILL or TERM to install itself, or HUP by closing its terminal.
stop() {
  case $1 in
    HUP) "${TMUX_CMD[@]}" kill-session -t inst ;;
    *) kill "-$1" "$pid" ;;
  esac
  wait_gone "$pid" "install still running after SIG$1"
  "${TMUX_CMD[@]}" kill-session -t inst 2>/dev/null || true
}

check_kept() {
  cmp "$WORK/old" "$dir/LINKTO.BBS" || fail "$1: LINKTO.BBS changed: $(od -c "$dir/LINKTO.BBS" | head)"
  cmp "$WORK/old1" "$dir/LINKTO.1" || fail "$1: LINKTO.1 changed"
  [ "$(ls -A "$dir")" = "$(printf 'LINKTO.1\nLINKTO.BBS')" ] || fail "$1: stray files: $(ls -A "$dir")"
}

# Link-type menu: stopped at the path question, after it, and at the last question.
for how in KILL TERM HUP; do
  for answers in 0 1 5; do
    start_install
    keys inst A
    wait_for inst "LINKTO.BBS Creation Menu"
    keys inst E
    wait_for inst "Path to Drop File DOOR32.SYS"
    for _ in $(seq 1 "$answers"); do keys inst Enter; done
    case $answers in
      1) wait_for inst "Your Modem SETUP? [N81]:" ;;
      5) wait_for inst "Fossil Driver in use? 0=NO, 1=YES [1]:" ;;
    esac
    stop "$how"
    check_kept "link menu, SIG$how after $answers answers"
  done
done

# Node editor: options changed, then stopped before S and at the save's question.
for how in KILL HUP; do
  start_install
  keys inst B
  wait_for inst "View/Edit configuration of which existing Node?"
  keys inst 1 Enter
  wait_for inst "------- NODE 1 -------"
  keys inst 3 Enter
  keys inst -l E71
  keys inst Enter
  wait_for inst "3) Modem Setup (such as N81, E71, etc...): E71"
  keys inst S Enter
  wait_for inst "Save this information as which Node?"
  keys inst -l 0
  stop "$how"
  check_kept "node editor, SIG$how"
done

# The last answer does replace it.
start_install
keys inst A
wait_for inst "LINKTO.BBS Creation Menu"
keys inst E
wait_for inst "Path to Drop File DOOR32.SYS"
install_defaults inst
wait_for inst "A new LINKTO.BBS has now been created."
grep -q "DOOR32.SYS" "$dir/LINKTO.BBS" || fail "the last answer did not write LINKTO.BBS"
stop KILL
echo "install_keeps_e2e: ok"
