"""Mail packets as the sysop's tosser queues them for the door's point, for
the scripts that play the tosser or a peer: a type 2+ header (58 bytes,
little-endian words) and wall lines as echomail, each with its MSGID, the
wall kludge and an origin line.

    packet(orig, dest, password, [wall_line(...), ...], when)
"""
import struct
import time

AREA = "GLYPHWALL"


def address_text(a):
    z, n, f, p = a
    return "%d:%d/%d%s" % (z, n, f, ".%d" % p if p else "")


def header(orig, dest, password, when):
    """The 58-byte packet header from `orig` to `dest` (zone, net, node, point)."""
    oz, on, of, op = orig
    dz, dn, df, dp = dest
    t = time.gmtime(when)
    capability = 0x0001
    orig_net, aux_net = (0xFFFF, on) if op else (on, 0)
    head = struct.pack("<12H", of, df, t.tm_year, t.tm_mon - 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                       0, 2, orig_net, dn)
    head += bytes([0xFE, 0]) + password.encode().ljust(8, b"\0")[:8]
    head += struct.pack("<3H", oz, dz, aux_net) + struct.pack(">H", capability)
    head += bytes([0, 0]) + struct.pack("<H", capability) + struct.pack("<4H", oz, dz, op, dp) + b"\0" * 4
    assert len(head) == 58
    return head


def message(orig, dest, to, sender, subject, when, rows):
    """A packed message from board `orig` to `dest`, dated `when` (UTC), its
    rows CR ended."""
    body = "".join(row + "\r" for row in rows)
    stamp = time.strftime("%d %b %y  %H:%M:%S", time.gmtime(when)).encode()
    head = struct.pack("<7H", 2, orig[2], dest[2], orig[1], dest[1], 0, 0) + stamp + b"\0"
    fields = b"".join(s.encode("latin-1") + b"\0" for s in [to, sender, subject])
    return head + fields + body.encode("latin-1") + b"\0"


def wall_line(orig, dest, serial, sig, text, when, bbs, area=AREA):
    """One wall line of board `orig` as a packed message: MSGID, the wall
    kludge (format 1, wall 0, the line's UTC time), the text, the origin."""
    me = address_text(orig)
    rows = [
        "AREA:" + area, "\x01MSGID: %s %08x" % (me, serial), "\x01TZUTC: 0000", "\x01CHRS: CP437 2",
        "\x01GLYPHWALL: 1 0 %d" % int(when), text, "--- test", " * Origin: %s (%s)" % (bbs, me)]
    return message(orig, dest, "All", sig, "Glyphwall", when, rows)


def packet(orig, dest, password, messages, when):
    """The whole packet: header, messages, the two zero bytes of its end."""
    return header(orig, dest, password, when) + b"".join(messages) + b"\0\0"
