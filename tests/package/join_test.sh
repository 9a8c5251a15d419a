# glyphwall-join on a machine's files laid out below a folder of the test's
# own (GLYPHWALL_JOIN_ROOT): Debian's binkd.cfg as it ships, its spool, a
# door folder of the BBS's user. A dry run changes nothing; a run sets what
# a shared wall needs, with the password only in files no one else reads;
# run again it changes nothing; bad input and a sysop's own conflicting
# configuration are refused with the reason and leave every file as it was.
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "glyphwall-join sets owners: run as root"
id -u ftn >/dev/null 2>&1 || skip "no user ftn (Debian's binkd makes it: apt-get install binkd)"
id -u nobody >/dev/null 2>&1 || skip "no user nobody for the BBS"
command -v binkd >/dev/null || [ -x /usr/sbin/binkd ] || skip "binkd is not installed"
command -v crashmail >/dev/null || skip "crashmail is not installed"
shipped=/etc/binkd/binkd.cfg
# Debian's binkd.cfg as the package ships it: its sum is the one dpkg keeps.
want_sum=$(dpkg-query -W -f='${Conffiles}\n' binkd 2>/dev/null | awk '$1 == "/etc/binkd/binkd.cfg" { print $2 }')
[ -n "$want_sum" ] && [ "$(md5sum < "$shipped" | cut -d' ' -f1)" = "$want_sum" ] ||
  skip "$shipped is not Debian's as it ships (changed on this machine)"

files=$WORK/files
mkdir -p "$files"
cp "$BUILD/package/glyphwall-toss" "$files/"
chmod 755 "$files/glyphwall-toss"
cp "$BUILD/package/glyphwall-join" "$files/"
chmod 755 "$files/glyphwall-join"
join=$files/glyphwall-join
# A machine's files as Debian's binkd leaves them, before any join.
fresh_machine() {
  rm -rf "$1"
  mkdir -p "$1/etc/binkd" "$1/var/spool/ftn/inb" "$1/var/spool/ftn/outb" "$1/var/log/binkd"
  cp /etc/passwd /etc/group /etc/shadow /etc/gshadow "$1/etc/"
  [ ! -f /etc/login.defs ] || cp /etc/login.defs "$1/etc/"
  cp -p /etc/binkd/binkd.cfg /etc/binkd/binkd.inc "$1/etc/binkd/"
  chown -R ftn:ftn "$1/var/spool/ftn"
  chown ftn:adm "$1/var/log/binkd"
  chmod 750 "$1/var/log/binkd"
}
# A door folder as glyphwall-newdoor leaves it for the BBS's user (nobody).
new_door() {
  mkdir -p "$1"
  : >"$1/GWT.DAT"
  chown -R nobody "$1"
}
root=$WORK/root
export GLYPHWALL_JOIN_ROOT=$root GLYPHWALL_FILES=$files
fresh_machine "$root"
door=$WORK/door
new_door "$door"
chmod 755 "$WORK"

args=(--address 21:1/999 --hub 21:1/100 --host hub.example.net:24555 --password S3cret-1 --area FSX_DAT --format ibol)
sums() { (cd "$root" && find . "$door" -print0 | sort -z | xargs -0 stat -c '%n %a %U %G %s' &&
          find . "$door" -type f -print0 | sort -z | xargs -0 sha256sum); }
sums >"$WORK/before"

# A dry run prints what it would change, the password hidden, and changes nothing.
"$join" "$door" "${args[@]}" --dry-run >"$WORK/out" || fail "the dry run failed: $(cat "$WORK/out")"
sums | cmp -s - "$WORK/before" || fail "the dry run changed files"
grep -q "node 21:1/100@fidonet hub.example.net:24555" "$WORK/out" || fail "the dry run does not show the hub's node line"
! grep -q S3cret-1 "$WORK/out" || fail "the dry run shows the password"
# A password of the characters sed reads as its own is hidden as well.
for odd in '^abc1' 'x*y*z' 'p.q?r'; do
  odd_args=("${args[@]}")
  odd_args[7]=$odd
  "$join" "$door" "${odd_args[@]}" --dry-run >"$WORK/out" 2>&1 || true
  grep -q "hub.example.net:24555 \*\*\*\*\*\*\*\* - -" "$WORK/out" && ! grep -qF -- "$odd" "$WORK/out" &&
    ! grep -qF -- "${odd%?}" "$WORK/out" || fail "the dry run shows the password $odd: $(cat "$WORK/out")"
done
sums | cmp -s - "$WORK/before" || fail "the dry runs changed files"

"$join" "$door" "${args[@]}" --yes >"$WORK/out" || fail "the join failed: $(cat "$WORK/out")"
! grep -q S3cret-1 "$WORK/out" || fail "the join shows the password"
cfg=$root/etc/binkd/binkd.cfg
# Debian's sample node is gone, the sysop's lines (here Debian's others) stay.
grep -q '^address 21:1/999@fidonet$' "$cfg" || fail "binkd.cfg does not present 21:1/999"
grep -q "^domain fidonet /var/spool/ftn/outb 21$" "$cfg" || fail "binkd keeps zone 21 elsewhere than crashmail does"
! grep -Eq '^(domain pascalnet|exec "d:|sysname "Ivan|address 2:5047)' "$cfg" || fail "Debian's sample node is still in binkd.cfg"
grep -q '^inbound-nonsecure /var/spool/ftn/insecure$' "$cfg" || fail "sessions without a password still drop into the secure inbound"
grep -q "^exec \"$files/glyphwall-toss\" \*.pkt$" "$cfg" || fail "binkd does not run the toss after packets arrive"
for kept in '^kill-old-bsy 12h$' '^include /etc/binkd/binkd.inc$' '^pid-file /run/ftn/binkd.pid$'; do
  grep -q "$kept" "$cfg" || fail "binkd.cfg lost $kept"
done
[ "$(sed '/^#/d' "$cfg" | grep -c S3cret-1 || true)" = 0 ] || fail "the password is in binkd.cfg, which everyone reads"
grep -q "^node 21:1/100@fidonet hub.example.net:24555 S3cret-1 - - /var/spool/ftn/boxes/21.1.100$" "$root/etc/binkd/binkd.inc" || fail "no node line for the hub with an inbound of its own"
prefs=$root/var/spool/ftn/crashmail/crashmail.prefs
grep -q '^NODE 21:1/100 "" "S3cret-1"$' "$prefs" || fail "crashmail has no packet password for the hub"
grep -q '^AREA "FSX_DAT" 21:1/999 JAM' "$prefs" && grep -q '^EXPORT 21:1/100 21:1/999.1$' "$prefs" ||
  fail "crashmail does not carry FSX_DAT between the hub and the door: $(cat "$prefs")"
for key in 'address = 21:1/999.1' 'uplink = 21:1/999' 'inbound = /var/spool/ftn/inb' 'outbound = /var/spool/ftn/outb' \
           'zone = 21' 'area.0 = FSX_DAT' 'format.0 = ibol' "bbs = $(hostname)"; do
  grep -qxF "$key" "$door/GLYPHWAL.FTN" || fail "GLYPHWAL.FTN has no $key: $(sed 's/password.*/password .../' "$door/GLYPHWAL.FTN")"
done
door_password=$(sed -n 's/^password = //p' "$door/GLYPHWAL.FTN")
grep -q "^NODE 21:1/999.1 \"\" \"$door_password\"$" "$prefs" || fail "crashmail does not know the door's password"
grep -qx "\* \* \* \* \* nobody cd $door && ./gwadmin pickup >/dev/null" "$root/etc/cron.d/glyphwall" || fail "nothing runs the pick-up"
grep -q "ftn $files/glyphwall-toss" "$root/etc/cron.d/glyphwall" || fail "nothing runs the toss after a door sends"
grep -Eq '^glyphwall:.*:(nobody,ftn|ftn,nobody)$' "$root/etc/group" || fail "the BBS's user and ftn are not in the group glyphwall"

# Who may do what: the password only in files of mode 0640 or tighter,
# nothing world-writable, the door's folders shared with the BBS's group.
for secret in "$prefs" "$root/etc/binkd/binkd.inc" "$door/GLYPHWAL.FTN"; do
  case $(stat -c %a "$secret") in 600|640|400|440) ;; *) fail "$secret is mode $(stat -c %a "$secret")" ;; esac
done
[ "$(stat -c %U "$door/GLYPHWAL.FTN")" = nobody ] || fail "GLYPHWAL.FTN is not the BBS's user's"
[ "$(stat -c %U "$prefs")" = ftn ] || fail "crashmail.prefs is not ftn's"
[ -z "$(find "$root" "$door" -perm -0002 ! -type l)" ] || fail "world-writable: $(find "$root" "$door" -perm -0002 ! -type l)"
gid=$(awk -F: '$1 == "glyphwall" { print $3 }' "$root/etc/group")
for shared in inb outb/packets outb/000103e7.pnt; do
  [ "$(stat -c %U:%g:%a "$root/var/spool/ftn/$shared")" = "ftn:$gid:2770" ] ||
    fail "$shared is $(stat -c %U:%g:%a "$root/var/spool/ftn/$shared")"
done

# Run again, it changes nothing; with a second wall it adds that wall only.
sums >"$WORK/joined"
"$join" "$door" "${args[@]}" --yes >"$WORK/out" || fail "the second run failed: $(cat "$WORK/out")"
grep -q "nothing to change" "$WORK/out" || fail "the second run found changes: $(cat "$WORK/out")"
"$join" "$door/" "${args[@]}" --yes >"$WORK/out" 2>&1 && grep -q "nothing to change" "$WORK/out" ||
  fail "the folder spelled another way found changes: $(cat "$WORK/out")"
sums | cmp -s - "$WORK/joined" || fail "the second run changed files"
# The sysop's own pick-up line (the door's /L5 as --limit 5) stays his.
sed -i 's|./gwadmin pickup >/dev/null|./gwadmin --limit 5 pickup >/dev/null|' "$root/etc/cron.d/glyphwall"
"$join" "$door" "${args[@]:0:8}" --area GLYPHWALL --wall 1 --yes >/dev/null || fail "a second wall failed"
[ "$(grep -c 'gwadmin' "$root/etc/cron.d/glyphwall")" = 1 ] && grep -q -- '--limit 5 pickup' "$root/etc/cron.d/glyphwall" ||
  fail "the sysop's pick-up line was not kept alone: $(cat "$root/etc/cron.d/glyphwall")"
grep -qxF 'area.1 = GLYPHWALL' "$door/GLYPHWAL.FTN" && [ "$(grep -c '^NODE' "$prefs")" = 2 ] ||
  fail "the second wall did not add just its area"
sums >"$WORK/joined"

# Refused with the reason before anything is written.
refuse() {  # refuse REASON ARGS...: the join fails saying REASON, nothing changes
  local reason=$1
  shift
  if "$join" "$@" </dev/null >"$WORK/out" 2>&1; then fail "accepted: $*"; fi
  grep -qi -- "$reason" "$WORK/out" || fail "$* gave no reason \"$reason\": $(cat "$WORK/out")"
  sums | cmp -s - "$WORK/joined" || fail "$* changed files"
}
refuse "at most 8" "$door" "${args[@]:0:6}" --password 123456789 --area X --yes
refuse "not an address" "$door" --address 21:1 --hub 21:1/100 --host h --password p --area X --yes
refuse "not an address" "$door" --address '21:1/999;x' --hub 21:1/100 --host h --password p --area X --yes
refuse "point" "$door" --address 21:1/999.1 --hub 21:1/100 --host h --password p --area X --yes
refuse "your own address" "$door" --address 21:1/999 --hub 21:1/999 --host h --password p --area X --yes
refuse "not a host name" "$door" --address 21:1/999 --hub 21:1/100 --host 'h x' --password p --area X --yes
refuse "not a host name" "$door" --address 21:1/999 --hub 21:1/100 --host '-oProxy' --password p --area X --yes
refuse "port" "$door" --address 21:1/999 --hub 21:1/100 --host h:70000 --password p --area X --yes
refuse "password may hold" "$door" --address 21:1/999 --hub 21:1/100 --host h --password 'a"b' --area X --yes
refuse "not an echo tag" "$door" --address 21:1/999 --hub 21:1/100 --host h --password p --area 'A B' --yes
refuse "format" "$door" --address 21:1/999 --hub 21:1/100 --host h --password p --area X --format html --yes
refuse "wall number" "$door" --address 21:1/999 --hub 21:1/100 --host h --password p --area X --wall 1000 --yes
refuse "give --password" "$door" --address 21:1/999 --hub 21:1/100 --host h --area X --yes
# The board's name: 55 bytes are the origin line's room beside 21:1/999.1.
refuse "--bbs is empty" "$door" "${args[@]}" --bbs '' --yes
refuse "--bbs is empty" "$door" "${args[@]}" --bbs '   ' --yes
refuse "--bbs holds a tab, a line break or another control byte" "$door" "${args[@]}" --bbs $'Alpha\tBBS' --yes
refuse "--bbs holds a tab, a line break or another control byte" "$door" "${args[@]}" --bbs $'Alpha BBS\n' --yes
refuse "--bbs holds a tab, a line break or another control byte" "$door" "${args[@]}" --bbs $'Alpha\e[2JBBS' --yes
refuse "is 56 bytes long: .* room for 55 beside the door's address 21:1/999.1" "$door" "${args[@]}" --bbs "$(printf 'B%.0s' $(seq 56))" --yes
refuse "the board's name (bbs) is $(hostname) there: give --bbs \"$(hostname)\"" "$door" "${args[@]}" --bbs 'Other BBS' --yes
# A folder that is not a door folder gets the advice that works for it:
# glyphwall-newdoor makes one of a missing or empty folder, of no other.
mkdir -p "$WORK/other" "$WORK/empty"
: >"$WORK/other/notes"
refuse "not a door folder" "$WORK/other" "${args[@]}" --yes
refuse "holds other files .*: give the folder glyphwall-newdoor made, or make a new one with glyphwall-newdoor NEWFOLDER USER" \
  "$WORK/other" "${args[@]}" --yes
refuse "$WORK/empty is not a door folder .*: make it with glyphwall-newdoor $WORK/empty USER" "$WORK/empty" "${args[@]}" --yes
refuse "$WORK/missing does not exist: make it with glyphwall-newdoor $WORK/missing USER" "$WORK/missing" "${args[@]}" --yes
refuse "already shared in FSX_DAT" "$door" "${args[@]:0:8}" --area OTHER --yes
refuse "another host or password" "$door" --address 21:1/999 --hub 21:1/100 --host other.example.net \
  --password S3cret-1 --area FSX_DAT --yes
# A spool not as Debian makes it, an unreadable binkd.cfg, a crashmail of
# the sysop's own: each is refused with what to do.
chown root "$root/var/spool/ftn/outb"
sums >"$WORK/joined"
refuse "chown ftn:ftn" "$door" "${args[@]}" --yes
chown ftn "$root/var/spool/ftn/outb"
chmod 755 "$root/var/spool/ftn/outb"
mv "$cfg" "$cfg.real"
mkfifo "$cfg"
sums >"$WORK/joined"
refuse "cannot read" "$door" "${args[@]}" --yes
rm "$cfg"
mv "$cfg.real" "$cfg"
fresh=$WORK/fresh
new_door "$fresh"
cp -p "$prefs" "$WORK/prefs.joined"
printf 'SYSOP "Me"\nAKA 21:1/999\n' >"$prefs"
sums >"$WORK/joined"
refuse "make the door a point of it" "$fresh" "${args[@]:0:8}" --area OWN --yes
cp -p "$WORK/prefs.joined" "$prefs"
# A board whose BBS has a tosser of its own (hpt here) gets the lines for it,
# and no second tosser; the door's password is never shown.
mv "$prefs" "$WORK/prefs.ours"
mkdir -p "$root/etc/husky"
printf 'Address 21:1/999\n' >"$root/etc/husky/config"
sums >"$WORK/joined"
refuse "with hpt ($root/etc/husky/config)" "$fresh" "${args[@]}" --yes
grep -q "Aka 21:1/999.1" "$WORK/out" && grep -q "PktPwd PW" "$WORK/out" || fail "no lines for hpt: $(cat "$WORK/out")"
rm -r "$root/etc/husky"
mv "$WORK/prefs.ours" "$prefs"
# Stopped at any moment (Ctrl-C), a join leaves each file as it was or whole
# as the finished join writes it, no temporary file behind, and run again
# it finishes the job.
targets="etc/binkd/binkd.cfg etc/binkd/binkd.inc var/spool/ftn/crashmail/crashmail.prefs etc/cron.d/glyphwall door/GLYPHWAL.FTN"
fresh_board() {  # a machine's files and a door folder, as before the first join
  fresh_machine "$1"
  new_door "$1/door"
}
# The door's password is made afresh by each join: compared without it.
# The board's own folder is named in cron's lines: compared as one name.
whole() { sed "s/^password = .*/password = -/; s/^\(NODE [^ ]*\.1 \"\"\) \".*\"$/\1 \"-\"/; s|$WORK/[a-z]*/|BOARD/|g" "$1"; }
fresh_board "$WORK/done"
start=$(date +%s%N)
GLYPHWALL_JOIN_ROOT=$WORK/done "$join" "$WORK/done/door" "${args[@]}" --yes >/dev/null
took=$(( ($(date +%s%N) - start) / 1000000 ))
# Stops spread over the time a whole join takes here, most near its end,
# where it writes.
for part in 50 70 80 85 90 93 96 99; do
  delay=$(awk -v ms="$took" -v p="$part" 'BEGIN { printf "%.3f", ms * p / 100000 }')
  board=$WORK/stopped
  fresh_board "$board"
  (cd "$board" && tar -cf "$WORK/before.tar" $targets 2>/dev/null || true)
  GLYPHWALL_JOIN_ROOT=$board timeout -s INT "$delay" "$join" "$board/door" "${args[@]}" --yes >/dev/null 2>&1 || true
  for target in $targets; do
    [ -e "$board/$target" ] || continue
    done_file=$WORK/done/$target
    if whole "$board/$target" | cmp -s - <(whole "$done_file"); then continue; fi
    tar -xOf "$WORK/before.tar" "$target" 2>/dev/null | cmp -s - "$board/$target" ||
      fail "stopped after $delay s, $target is neither as it was nor whole"
  done
  leftover=$(find "$board" -name '.*.??????????' | head -3)
  [ -z "$leftover" ] || fail "stopped after $delay s, a temporary file stays: $leftover"
  GLYPHWALL_JOIN_ROOT=$board "$join" "$board/door" "${args[@]}" --yes >/dev/null 2>&1 ||
    fail "a join stopped after $delay s does not finish when run again"
  GLYPHWALL_JOIN_ROOT=$board "$join" "$board/door" "${args[@]}" --yes 2>&1 | grep -q "nothing to change" ||
    fail "a join stopped after $delay s and run again left something to change"
done

# A file that cannot be written (cron's folder made immutable, as a full
# disk would refuse it) fails the join with the reason; what it wrote before
# is whole, what comes after is as it was, and once the folder takes files
# again a second run finishes.
if command -v chattr >/dev/null && board=$WORK/refused && fresh_board "$board" &&
   mkdir -p "$board/etc/cron.d" && chattr +i "$board/etc/cron.d" 2>/dev/null; then
  if GLYPHWALL_JOIN_ROOT=$board "$join" "$board/door" "${args[@]}" --yes >"$WORK/out" 2>&1; then
    chattr -i "$board/etc/cron.d"
    fail "a join that could not write cron's file said it was done"
  fi
  chattr -i "$board/etc/cron.d"
  whole "$board/door/GLYPHWAL.FTN" | cmp -s - <(whole "$WORK/done/door/GLYPHWAL.FTN") ||
    fail "the file written before the failure is not whole"
  [ ! -e "$board/etc/cron.d/glyphwall" ] || fail "cron's file was written"
  [ -z "$(find "$board" -name '.*.??????????')" ] || fail "a temporary file stays after the failure"
  GLYPHWALL_JOIN_ROOT=$board "$join" "$board/door" "${args[@]}" --yes >/dev/null ||
    fail "the join does not finish once cron's folder takes files"
  whole "$board/etc/cron.d/glyphwall" | cmp -s - <(whole "$WORK/done/etc/cron.d/glyphwall") || fail "cron's file is not whole"
fi

# The board's name other boards show: given, typed at the question on a
# terminal, or the one offered there taken by Enter; binkd's sample sysname
# becomes it too, and a run without --bbs keeps it.
named=$WORK/named
name_board() {  # name_board WANT ANSWERS ARGS...: a join on a terminal fed ANSWERS names the board WANT
  local want=$1 answers=$2 sysname=${1//'"'/}
  shift 2
  fresh_board "$named"
  printf "$answers" | GLYPHWALL_JOIN_ROOT=$named SHELL=/bin/bash timeout 20 \
    script -qec "$(printf '%q ' "$join" "$named/door" "${args[@]}" "$@")" /dev/null >"$WORK/out" 2>&1 ||
    fail "the join on a terminal, answered $answers, failed: $(cat "$WORK/out")"
  grep -qxF "bbs = $want" "$named/door/GLYPHWAL.FTN" && grep -qxF "sysname \"$sysname\"" "$named/etc/binkd/binkd.cfg" ||
    fail "answered $answers $*, the board is not named $want: $(grep -h 'bbs\|sysname' "$named/door/GLYPHWAL.FTN" "$named/etc/binkd/binkd.cfg")"
  GLYPHWALL_JOIN_ROOT=$named "$join" "$named/door" "${args[@]}" --yes </dev/null >"$WORK/again" 2>&1 &&
    grep -q "nothing to change" "$WORK/again" || fail "run again without --bbs after $*: $(cat "$WORK/again")"
}
name_board "Alpha BBS" 'y\n' --bbs "Alpha BBS"
name_board "Alpha BBS" 'y\n' --bbs "  Alpha BBS  "
name_board "$(printf 'B%.0s' $(seq 55))" 'y\n' --bbs "$(printf 'B%.0s' $(seq 55))"
name_board "Bravo's \"Place\"" 'y\n' --bbs "Bravo's \"Place\""
name_board "Bravo BBS" 'Bravo BBS\ny\n'
name_board "$(hostname)" '\ny\n'
grep -qF "as other boards show it beside its lines [$(hostname)]: " "$WORK/out" || fail "the host name is not offered: $(cat "$WORK/out")"

# Every glyphwall-join command the README gives, on a fresh copy of the
# machine's files, each board's in a root of its own: those with a password
# make their changes, and a second run of each finds nothing to change;
# those without ask for it, and without a terminal say so.
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
grep -E '^ +sudo glyphwall-join ' "$SOURCE/README.md" | sed 's/^ *sudo //' >"$WORK/readme"
[ -s "$WORK/readme" ] || fail "the README gives no glyphwall-join command"
while IFS= read -r line; do
  # Split as the sysop's shell would: a board's name stands in quotes.
  mapfile -t command < <(printf '%s\n' "$line" | xargs printf '%s\n')
  # The README's folder is the test's door folder; its address names the board.
  board=$WORK/board-$(printf '%s' "${command[*]}" | sed 's/.*--address \([^ ]*\).*/\1/' | tr -c '0-9\n' _)
  [ -d "$board" ] || fresh_board "$board"
  run=("$join" "$board/door" "${command[@]:2}")
  if printf '%s\n' "${command[@]}" | grep -qx -- --password; then
    GLYPHWALL_JOIN_ROOT=$board "${run[@]}" </dev/null >"$WORK/out" 2>&1 || fail "README: ${command[*]}: $(cat "$WORK/out")"
    case " ${command[*]} " in
      *" --dry-run "*) ;;
      *) GLYPHWALL_JOIN_ROOT=$board "${run[@]}" --yes </dev/null >"$WORK/out" 2>&1 && grep -q "nothing to change" "$WORK/out" ||
           fail "README: ${command[*]} run again: $(cat "$WORK/out")"
         name=$(printf '%s\n' "${command[@]}" | sed -n '/^--bbs$/{n;p;q}')
         [ -z "$name" ] || grep -qxF "bbs = $name" "$board/door/GLYPHWAL.FTN" ||
           fail "README: ${command[*]} did not name the board $name" ;;
    esac
  else
    if GLYPHWALL_JOIN_ROOT=$board "${run[@]}" </dev/null >"$WORK/out" 2>&1; then fail "README: ${command[*]} ran without a password"; fi
    grep -q "give --password" "$WORK/out" || fail "README: ${command[*]}: $(cat "$WORK/out")"
  fi
done <"$WORK/readme"
echo "join_test: ok"
