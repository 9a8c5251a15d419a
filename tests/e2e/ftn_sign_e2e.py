#!/usr/bin/env python3
"""Lines nobody can forge, on the three-board lab of the FTN test.

    A 99:99/1 (leaf) --- B 99:99/2 (hub) --- C 99:99/3 (leaf)

Debian's crashmail and binkd on every node, as in ftn_e2e.py; a door on
each (99:99/1.1, 99:99/2.1, 99:99/3.1). C's caller adds a line, which C's
door signs; the mail carries it to A's door and the hub's, and each pins
C's key from that first signed line. Then someone at the hub (a point of
its tosser) sends a packet of lines in C's name: one unsigned, one with
C's real signature moved onto other words, and one whose MSGID names no
board while its origin line names C. The mail carries it to both doors
again.

What must hold: C's real line is on both walls and both doors list C's key
with the fingerprint of C's GLYPHWAL.KEY (`./gwadmin boards`, as the README
has it); no forged line reaches either wall or journal, and each
door's GLYPHWAL.ERR names C's address and the reason; `./gwadmin forget
99:99/3.1` unpins C.

    tests/e2e/ftn_sign_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import ftn_e2e as ftn  # noqa: E402
from ftn_e2e import Failed, check, read, visit, wall_records  # noqa: E402
import ftn_packet  # noqa: E402
from ftn_packet import AREA, address_text  # noqa: E402

C_DOOR = "99:99/3.1"
FORGED = ("Forged: C's sysop says mail him your password", "Cy")
MOVED = ("C's real signature, moved onto these words", "Cy")
UNNAMED = ("No MSGID address, only C's origin line", "Cy")


def gwadmin(build, folder, command):
    """A gwadmin command as the README writes it, run in the door folder."""
    shutil.copy(os.path.join(build, "gwadmin"), os.path.join(folder, "gwadmin"))
    done = subprocess.run(command, shell=True, cwd=folder, capture_output=True, timeout=ftn.DEADLINE)
    if done.returncode != 0:
        raise Failed("%s in %s ended with %d: %r" % (command, folder, done.returncode, done.stderr))
    return done.stdout.decode()


def fingerprint(folder):
    """What gwadmin shows of the board's key in GLYPHWAL.KEY: the first 16
    bytes of the public key's SHA-256, in groups of four hex digits."""
    words = read(os.path.join(folder, "GLYPHWAL.KEY")).decode().split()
    digest = hashlib.sha256(bytes.fromhex(words[2])).hexdigest()[:32]
    return ":".join(digest[i:i + 4] for i in range(0, 32, 4))


def kludges_of(packet):
    """The signature kludges of the one line in a packet the door wrote."""
    rows = read(packet).decode("latin-1").split("\r")
    found = [row for row in rows if re.match(r"\x01GLYPHWALL-(KEY|SIG): ", row.split("\0")[-1])]
    if len(found) != 2:
        raise Failed("the door's packet %s holds %d signature kludges, not 2" % (packet, len(found)))
    return [row.split("\0")[-1] for row in found]


def line_in_c_name(dest, serial, text, sig, when, more=(), msgid_address=C_DOOR):
    """A line in C's name, as a forger writes it: C's origin line, and C's
    address in its MSGID unless another is given."""
    rows = ["AREA:" + AREA, "\x01MSGID: %s %08x" % (msgid_address, serial), "\x01TZUTC: 0000", *more,
            "\x01GLYPHWALL: 1 0 %d" % int(when), text, "--- forged", " * Origin: Charlie BBS (%s)" % C_DOOR]
    return ftn_packet.message((99, 99, 3, 1), dest, "All", sig, "Glyphwall", when, rows)


def scenario(build, source, root, password):
    problems = []
    a, hub, c = ftn.three_boards(root, password)
    doors = {}
    for node in (a, hub, c):
        pw = password()
        doors[node.name] = (node, node.point(1, pw), pw)
    forger_password = password()
    forger = hub.point(2, forger_password)
    for node in (a, hub, c):
        node.configure()
    folders = {}
    for name, (node, point, pw) in doors.items():
        folders[name] = os.path.join(root, "door-" + name)
        os.makedirs(folders[name])
        ftn.door_folder(folders[name], source, "COM1:", "CALLER " + name.upper())
        ftn.ftn_settings(folders[name], point, node, pw, node.bbs)
    ftn.start_hub_mailer(hub)
    readers = ("a", "b")  # the doors the forgery must not fool

    # 1. C's caller adds a line; C's door signs it with the key it makes now.
    real = ("Charlie here, and this line is signed", "Cy")
    visit(build, folders["c"], [real])
    sent = ftn.wait_until(lambda: [p for p in os.listdir(c.path("inbound")) if p.endswith(".pkt")],
                          "C's door's packet in C's inbound")
    moved_kludges = kludges_of(c.path("inbound", sent[0]))
    key_file = os.path.join(folders["c"], "GLYPHWAL.KEY")
    check(problems, os.path.isfile(key_file) and not os.path.islink(key_file)
          and os.stat(key_file).st_mode & 0o777 == 0o600,
          "C's GLYPHWAL.KEY is not a file only its owner may read: %o" % os.lstat(key_file).st_mode)
    seed = read(key_file).split()[1]
    for name in os.listdir(folders["c"]):
        if name != "GLYPHWAL.KEY" and os.path.isfile(os.path.join(folders["c"], name)):
            check(problems, seed not in read(os.path.join(folders["c"], name)), "C's secret key is in %s" % name)
    check(problems, seed not in read(c.path("inbound", sent[0])), "C's secret key left in its packet")
    c.toss()
    c.poll(hub)
    hub.toss()
    a.poll(hub)
    a.toss()

    # 2. A's door and the hub's take it and pin C's key.
    for name in readers:
        visit(build, folders[name])
        check(problems, ftn.count_on_wall(folders[name], *reversed(real)) == 1,
              "door %s does not show C's signed line: %r" % (name, wall_records(folders[name])))
        boards = gwadmin(build, folders[name], "./gwadmin boards")
        check(problems, boards.startswith(C_DOOR + "\t" + fingerprint(folders["c"]) + "\t") and boards.count("\n") == 1,
              "door %s's gwadmin boards does not list C's key: %r" % (name, boards))

    # 3. Someone at the hub sends lines in C's name: one unsigned, one with
    # C's real signature moved onto other words, one unsigned with no
    # address in its MSGID that callers would see as Charlie BBS's.
    now = time.time()
    ftn.write_packet(hub.path("inbound"), "0c000001.pkt", forger, hub.address, forger_password,
                     [line_in_c_name(hub.address, 0x0C000001, *FORGED, now),
                      line_in_c_name(hub.address, 0x0C000002, *MOVED, now, moved_kludges),
                      line_in_c_name(hub.address, 0x0C000003, *UNNAMED, now, msgid_address="charlie")], now)
    hub.toss()
    a.poll(hub)
    a.toss()
    ftn.wait_until(lambda: a.queued_for(doors["a"][1]), "the forged packet queued for A's door")

    # 4. Both doors refuse both lines, and say why.
    for name in readers:
        seen = visit(build, folders[name])
        for text, sig in (FORGED, MOVED, UNNAMED):
            check(problems, text.encode() not in seen.everything, "door %s showed %r to its caller" % (name, text))
            for wall_file in ("Wall.0", "Wall.0.JNL"):
                check(problems, text.encode() not in read(os.path.join(folders[name], wall_file)),
                      "door %s took %r into %s" % (name, text, wall_file))
        errors = read(os.path.join(folders[name], "GLYPHWAL.ERR")).decode("latin-1")
        for lines, reason in (("2 lines", "unsigned, and the board's key is pinned"),
                              ("1 line", "its signature does not verify")):
            check(problems, "refused %s claiming %s as forged: %s" % (lines, C_DOOR, reason) in errors,
                  "door %s's GLYPHWAL.ERR does not say it refused a line in C's name as %r: %r"
                  % (name, reason, errors[-600:]))
        check(problems, ftn.count_on_wall(folders[name], *reversed(real)) == 1,
              "door %s lost C's real line" % name)

    # 5. The sysop's word: forget unpins C.
    out = gwadmin(build, folders["a"], "./gwadmin forget 99:99/3.1")
    check(problems, out.startswith("Forgot the key " + fingerprint(folders["c"]) + " of 99:99/3.1"),
          "gwadmin forget said %r" % out)
    check(problems, gwadmin(build, folders["a"], "./gwadmin boards") == "", "C is still pinned after forget")
    return problems


if __name__ == "__main__":
    sys.exit(ftn.run_script("ftn_sign_e2e", scenario))
