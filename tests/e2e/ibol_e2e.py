#!/usr/bin/env python3
"""A wall shared with other boards' one-liner doors, over a real FTN network.

    A 99:99/1 (leaf) --- B 99:99/2 (hub) --- C 99:99/3 (leaf)

The nodes of the two-board test (Debian's crashmail and binkd), carrying
the data echo FSX_DAT. A's door shares Wall.0 there in the InterBBS
One-Liners layout (format.0 = ibol). From C, a point that stands for the
other boards' doors posts one-liners laid out as the WWIV, Talisman and
Synchronet writers lay them out (WWIV's ^D0FidoAddr line; pipe codes; two
Oneliner: lines; one without a MSGID; one with every pipe code a writer
sends, the fifteen colours, black and the eight backgrounds), and in the
same packets the echo's other traffic: InterBBS Last Callers data and a
message to All.

What must hold: after the mail has run, A's caller sees the one-liners
with their authors and colours (every colour a pipe code names, as the
backtick code of that colour; black and the backgrounds gone), in the order
of their own times, and nothing of the rest; the line he adds reaches C
with its colours as pipe codes, where a reader written here from the layout
(not the door's) reads his handle, A's name and his text out of it.

    tests/e2e/ibol_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import glob
import os
import re
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ftn_e2e as ftn  # noqa: E402
from ftn_e2e import Failed, address_text, check, packet_header, read, visit, wall_records  # noqa: E402
import ftn_packet  # noqa: E402

ECHO = "FSX_DAT"
TO, SUBJECT = "IBBS1LINE", "InterBBS Oneliner"
PIPE = re.compile(r"\|\d\d")
# |01 to |15, each before a letter of its own, then black and the backgrounds.
EVERY_PIPE = "".join("|%02d%s" % (n, chr(ord("a") + n - 1)) for n in range(1, 16)) + \
    "".join("|%02d" % n for n in list(range(16, 24)) + [0]) + " end"
# What the wall keeps of it: each colour as its backtick code (1-9, 0 for
# 10, ! @ # $ % for 11-15), the rest gone.
EVERY_CODE = "".join("`%s%s" % ("1234567890!@#$%"[n - 1], chr(ord("a") + n - 1)) for n in range(1, 16)) + " end"


def message(orig, dest, sender, to, subject, when, rows):
    """A packed message of the echo, its rows CR ended, dated `when` (UTC)."""
    return ftn_packet.message(orig, dest, to, sender, subject, when, ["AREA:" + ECHO] + rows)


def oneliners(writer, dest, now):
    """The other boards' lines, as each writer lays its message out; the
    times are the messages' own, given in their zones."""
    me, soh = address_text(writer), "\x01"
    tail = ["--- ibol_e2e", " * Origin: Charlie BBS (%s)" % me]
    t = lambda minutes_ago: now - 60 * minutes_ago  # noqa: E731
    return [
        # WWIV: its own control line first, the time in New York's.
        message(writer, dest, "NIGHT OWL", TO, SUBJECT, t(40) - 5 * 3600,
                ["\x04" "0FidoAddr: IBBS1LINE", soh + "MSGID: %s 5f3a0001" % me, soh + "TZUTC: -0500",
                 "Author: Night Owl", "Source: Owl's Nest", "Oneliner: a wwiv board says hi"] + tail),
        # Talisman: pipe codes, a PID, Central Europe's time.
        message(writer, dest, "Kate", TO, SUBJECT, t(30) + 3600,
                [soh + "MSGID: %s 5f3a0002" % me, soh + "TZUTC: 0100", soh + "PID: Talisman 0.53",
                 "Author: Kate", "Source: Tali Land", "Oneliner: |09blue |14yellow|16|00 and grey"] + tail),
        # Every pipe code there is.
        message(writer, dest, "Pat", TO, SUBJECT, t(25),
                [soh + "MSGID: %s 5f3a0006" % me, soh + "TZUTC: 0000", "Author: Pat", "Source: Pipe Works",
                 "Oneliner: " + EVERY_PIPE] + tail),
        # Synchronet: the text on two Oneliner: lines.
        message(writer, dest, "Sam", TO, SUBJECT, t(20),
                [soh + "MSGID: %s 5f3a0003" % me, soh + "TZUTC: 0000", soh + "CHRS: CP437 2",
                 "Author: Sam", "Source: Sync Place", "Oneliner: one liner typed", "Oneliner: on two lines"] + tail),
        # A script without MSGID or zone: the packet's date is its time.
        message(writer, dest, "Zoe", TO, SUBJECT, now - 5,
                ["Author: Zoe", "Source: Script House", "Oneliner: no msgid from a script"] + tail),
        # The echo's other data, and mail to All: not one-liners.
        message(writer, dest, "ibbslastcall", "All", "ibbslastcall-data", t(25),
                [soh + "MSGID: %s 5f3a0004" % me, ">>> BEGIN", "#@?=6C <:==6C 'D96=>;`]\\", ">>> END"] + tail),
        message(writer, dest, "Sysop", "All", "Welcome to the data echo", t(15),
                [soh + "MSGID: %s 5f3a0005" % me, "Author: Sysop", "Oneliner: this is mail to All"] + tail),
    ]


def messages_in(packets):
    """Every packed message of the packets: (to, from, subject, text)."""
    found = []
    for path in packets:
        data = read(path)
        pos = 58
        while pos + 2 <= len(data) and struct.unpack_from("<H", data, pos)[0] == 2:
            pos += 34
            fields = []
            for _ in range(4):
                end = data.index(b"\0", pos)
                fields.append(data[pos:end].decode("latin-1"))
                pos = end + 1
            found.append(tuple(fields))
    return found


def read_oneliner(to, subject, text):
    """The layout as the format describes it, read by a reader of its own:
    (author, source, text with pipe codes dropped), or None."""
    if to.upper() != TO or subject != SUBJECT:
        return None
    author = source = None
    parts = []
    for row in text.replace("\n", "").split("\r"):
        if row.startswith("Author:") and author is None:
            author = row[len("Author:"):].strip()
        elif row.startswith("Source:") and source is None:
            source = row[len("Source:"):].strip()
        elif row.startswith("Oneliner:"):
            parts.append(row[len("Oneliner:"):].strip())
    return author, source, PIPE.sub("", " ".join(p for p in parts if p))


def scenario(build, source, root, password):
    problems = []
    a, hub, c = ftn.three_boards(root, password)
    for node in (a, hub, c):
        node.areas = [ECHO]
    door_password, writer_password = password(), password()
    door_a = a.point(1, door_password)
    writer = c.point(2, writer_password)  # the other boards' one-liner doors, posting at C
    for node in (a, hub, c):
        node.configure()
    folder_a = os.path.join(root, "door-a")
    os.makedirs(folder_a)
    ftn.door_folder(folder_a, source, "COM1:", "ANN CALLER")
    ftn.ftn_settings(folder_a, door_a, a, door_password, a.bbs, area=ECHO, more=["format.0 = ibol"])
    ftn.start_hub_mailer(hub)

    # 1. The one-liners and the echo's other traffic arrive at C from its
    # point, and the mail carries them to A's door.
    now = time.time()
    ftn.write_packet(c.path("inbound"), "1b000001.pkt", writer, c.address, writer_password,
                     oneliners(writer, c.address, now)[:3], now)
    ftn.write_packet(c.path("inbound"), "1b000002.pkt", writer, c.address, writer_password,
                     oneliners(writer, c.address, now)[3:], now)
    c.toss()
    c.poll(hub)
    hub.toss()
    a.poll(hub)
    a.toss()
    ftn.wait_until(lambda: a.queued_for(door_a), "packets queued for A's door")

    # 2. A's caller sees them in their order, with authors and colours,
    # and adds a line.
    added = ("`4Red `%white `7and a pipe | too", "Ann")
    seen = visit(build, folder_a, [added])
    raw, screen = seen.first_screen, ftn.screen_text(seen.first_screen)
    wall = [(s.decode("latin-1"), t.decode("latin-1")) for s, t in wall_records(folder_a)]
    want = [("Night Owl", "a wwiv board says hi"), ("Kate", "`9blue `$yellow and grey"), ("Pat", EVERY_CODE),
            ("Sam", "one liner typed on two lines"), ("Zoe", "no msgid from a script")]
    # The caller's line may share its second with the packet's date, Zoe's time.
    others = [row for row in wall if row != tuple(reversed(added))]
    check(problems, others[-len(want):] == want and len(others) == 10 - 1,
          "A's wall is not the five one-liners in their order and the caller's line: %r" % wall)
    for sig, text in want:
        check(problems, sig.encode() in screen, "A's caller does not see the author %s" % sig)
    for shown in (b"a wwiv board says hi", b"one liner typed on two lines", b"no msgid from a script"):
        check(problems, shown in screen, "A's caller does not see %r" % shown)
    check(problems, re.search(rb"\x1b\[1;34;4\dmblue \x1b\[1;33;4\dmyellow", raw) is not None,
          "A's caller does not see the pipe codes as colours: %r" % raw[raw.find(b"blue") - 40:raw.find(b"blue") + 30])
    for junk in (b"BEGIN", b"mail to All", b"ibbslastcall", b"|0", b"|1"):
        check(problems, junk not in screen, "A's caller sees %r, which is no one-liner" % junk)
    errors = read(os.path.join(folder_a, "GLYPHWAL.ERR"))
    check(problems, errors == b"", "A's door noted something of the echo's traffic: %r" % errors)
    check(problems, not a.queued_for(door_a), "A's door left packets in its queue (set aside?): %r"
          % os.listdir(a.point_folder(door_a)))
    check(problems, not glob.glob(os.path.join(a.point_folder(door_a), "*.bad")), "A's door set a packet aside")

    # 3. His line goes out as a one-liner and reaches C, where the writer's
    # own reader takes it.
    ftn.wait_until(lambda: glob.glob(a.path("inbound", "*.pkt")), "the door's packet in A's inbound")
    a.toss()
    a.poll(hub)
    hub.toss()
    c.poll(hub)
    c.toss()
    queued = ftn.wait_until(lambda: c.queued_for(writer), "A's line queued for C's point")
    sent = messages_in(queued)
    got = [read_oneliner(to, subject, text) for to, _, subject, text in sent]
    got = [g for g in got if g]
    check(problems, any("\rOneliner: |04Red |15white |07and a pipe | too\r" in text for _, _, _, text in sent),
          "A's line does not reach C with its colours as pipe codes: %r" % [text for _, _, _, text in sent])
    check(problems, ("Ann", "Alpha BBS", "Red white and a pipe | too") in got,
          "C's reader does not read A's line as Ann's, from Alpha BBS: %r" % got)
    return problems


if __name__ == "__main__":
    sys.exit(ftn.run_script("ibol_e2e", scenario))
