# glyphwall-toss and a door's .bsy: the toss holds each point's flag while it
# opens crashmail's files to the door, and takes a flag over only when the
# process that wrote it has gone. The door's flag holds its process id and,
# after a blank, its start mark; the toss must read the id alone, or it takes
# the flag from a door in the middle of its pick-up. It opens to the door
# only the packets its own flow files name. Run in a mount
# namespace of its own, with a spool of the test's over /var/spool/ftn.
set -euo pipefail
BUILD=$(cd "${1:?build folder}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIPPED: $*"; exit 77; }

if [ -z "${GLYPHWALL_IN_NAMESPACE:-}" ]; then
  [ "$(id -u)" = 0 ] || skip "a spool over /var/spool/ftn needs root"
  command -v unshare >/dev/null && unshare -m true 2>/dev/null || skip "no mount namespace may be made here"
  [ -d /var/spool/ftn ] || skip "no /var/spool/ftn to lay the test's spool over (apt-get install binkd)"
  GLYPHWALL_IN_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$BUILD"
fi
WORK=$(mktemp -d)
trap 'kill $holder 2>/dev/null || true; umount /var/spool/ftn 2>/dev/null || true; rm -rf "$WORK"' EXIT
holder=""
mount --bind "$WORK" /var/spool/ftn
point=/var/spool/ftn/outb/0001000a.pnt
mkdir -p /var/spool/ftn/crashmail "$point"
# What glyphwall-join writes of the door's point: its NODE line and its folder.
printf '%s\n' 'DEFAULTZONE 1' 'NODE 1:1/10.1 "" "doorpw"' "; glyphwall-join point folder: $point" \
  >/var/spool/ftn/crashmail/crashmail.prefs
flag=$point/00000001.bsy
toss() { timeout 100 sh "$BUILD/package/glyphwall-toss" >/dev/null 2>&1 || true; }

# A door at work: its flag names a process that runs. The toss waits for it.
sleep 4 &
holder=$!
echo "$holder 1234567" >"$flag"
toss
! kill -0 "$holder" 2>/dev/null || fail "the toss took the flag of process $holder, which still runs"
[ ! -e "$flag" ] || fail "the toss left the flag behind: $(cat "$flag")"

# A door killed while it held its flag: the toss takes it over at once.
sleep 0 &
dead=$!
wait "$dead"
echo "$dead 1234567" >"$flag"
start=$SECONDS
toss
[ $((SECONDS - start)) -lt 30 ] || fail "the toss waited $((SECONDS - start)) s for a flag whose process is gone"
[ ! -e "$flag" ] || fail "the toss left the flag of a process that is gone: $(cat "$flag")"
# The BBS's user may write flow files in the point folder too: one of his
# naming crashmail's packet for the hub (whose header holds the hub's
# password) opens nothing to him, while crashmail's own flow file opens the
# door's packet to the folder's group. The toss runs as root here, so root's
# files stand for ftn's own.
id -u nobody >/dev/null 2>&1 || skip "no user nobody for the BBS"
group=$(id -gn nobody)
packets=/var/spool/ftn/outb/packets
mkdir -p "$packets"
chgrp "$group" "$point" "$packets"
chmod 2770 "$point" "$packets"
printf 'hub' >"$packets/6b1c2a01.pkt"
printf 'door' >"$packets/6b1c2a02.pkt"
chmod 600 "$packets/6b1c2a01.pkt" "$packets/6b1c2a02.pkt"
printf '^%s\r\n' "$packets/6b1c2a02.pkt" >"$point/00000001.clo"
chmod 600 "$point/00000001.clo"
printf '%s\r\n' "$packets/6b1c2a01.pkt" "$packets/*" >"$point/00000001.flo"
chown nobody "$point/00000001.flo"
toss
[ "$(stat -c %a:%G "$packets/6b1c2a02.pkt")" = "640:$group" ] ||
  fail "crashmail's flow file did not open the door's packet to it: $(stat -c %a:%G "$packets/6b1c2a02.pkt")"
[ "$(stat -c %a "$packets/6b1c2a01.pkt")" = 600 ] ||
  fail "a flow file of the BBS's user opened crashmail's packet for the hub to him: $(stat -c %a:%G "$packets/6b1c2a01.pkt")"
echo "toss_test: ok"
