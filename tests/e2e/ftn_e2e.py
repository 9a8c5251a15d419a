#!/usr/bin/env python3
"""One wall on two boards, carried by a real FTN network on 127.0.0.1.

    A 99:99/1 (leaf) --- B 99:99/2 (hub) --- C 99:99/3 (leaf)

Every node has Debian's crashmail as its tosser and binkd as its mailer; the
hub's binkd listens, the leaves poll it. On A and on C a door folder's
GLYPHWAL.FTN makes the door a point of its board's tosser (99:99/1.1 and
99:99/3.1). Scripted callers on the doors' inherited lines (socket pairs)
add lines and read their walls; between the visits the test runs the
tossers and the mail as a sysop's scheduler would.

What must hold: a line added on A is on C's wall and in C's Wall.0 after
the mail has run, and one added on C comes back to A; a line delivered to a
door twice shows once; a line with ESC and 200 characters from an unfiltered
board arrives without the ESC and cut to the wall's width; a packet with a
wrong password is refused by the tosser and reaches no wall; a damaged
packet in a door's pick-up leaves the visit whole; and once the mail has
run, both boards show the same wall.

    tests/e2e/ftn_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import argparse
import glob
import os
import re
import secrets
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import PROMPT, Caller, door_folder  # noqa: E402
from door_line import DEADLINE, wait_until  # noqa: E402
import ftn_packet  # noqa: E402
from ftn_packet import AREA, address_text, header as packet_header  # noqa: E402

SKIP = 77
ZONE, NET = 99, 99
DOMAIN = "glyphnet"
# Debian's crashmail names its outbound packets from the clock: a second run
# on the same node within one second overwrites what the first one queued.
TOSS_SPACING = 1.1
RECORD, SIG_WIDTH, TEXT_OFFSET, TEXT_WIDTH, WALL_LINES = 80, 13, 13, 55, 10
# What the door keeps of a line from another board: as much as a caller may
# type, and a signature as long as a caller's.
TEXT_KEPT, SIG_KEPT = 54, 13
ANSI = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


class Failed(AssertionError):
    """What went wrong, as wait_until reports a wait that came to nothing."""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    """Whether something listens on 127.0.0.1:port (read from the kernel's
    table: a test connection would be a session for binkd to log)."""
    want = "0100007F:%04X" % port
    with open("/proc/net/tcp") as f:
        return any(row.split()[1] == want and row.split()[3] == "0A" for row in list(f)[1:])


# ---------------------------------------------------------------- packets
# The test's own packets: a board whose door does not filter, a sender with a
# wrong password, and a damaged one. Type 2+ header, 58 bytes, little-endian.
def write_packet(folder, name, orig, dest, password, messages, when):
    """Under a name the tosser skips, then renamed: it never reads half."""
    data = ftn_packet.packet(orig, dest, password, messages, when)
    temp = os.path.join(folder, name + ".tmp")
    with open(temp, "wb") as f:
        f.write(data)
    os.rename(temp, os.path.join(folder, name))
    return os.path.join(folder, name)


# ---------------------------------------------------------------- the nodes
class Node:
    """One FTN node: a crashmail and a binkd configuration in a folder."""

    def __init__(self, root, name, node, bbs):
        self.name, self.address, self.bbs = name, (ZONE, NET, node, 0), bbs
        self.folder = os.path.join(root, name)
        for sub in ("inbound", "insecure", "tmpin", "outbound", "createpkt", "tmp", "msg", "log"):
            os.makedirs(os.path.join(self.folder, sub))
        self.areas = [AREA]  # the echoes it carries, each to every link and point
        self.links = []   # (node, session password, packet password, host:port or None)
        self.points = []  # (point address, packet password)
        self.last_toss = 0.0
        self.port = None

    def path(self, *parts):
        return os.path.join(self.folder, *parts)

    def link(self, other, session_password, packet_password):
        host = "127.0.0.1:%d" % other.port if other.port else "-"
        self.links.append((other, session_password, packet_password, host))

    def point(self, number, password):
        self.points.append(((ZONE, NET, self.address[2], number), password))
        return self.points[-1][0]

    def configure(self):
        me = address_text(self.address)
        binkd = [
            "log " + self.path("log", "binkd.log"), "loglevel 4", "conlog 0",
            "domain %s %s %d" % (DOMAIN, self.path("outbound"), ZONE),
            "address %s@%s" % (me, DOMAIN), 'sysname "%s"' % self.bbs, 'sysop "Sysop %s"' % self.name,
            'location "loopback"', "nodeinfo 115200,TCP,BINKP",
            "try 1", "hold 1s", "call-delay 1", "rescan-delay 1", "send-if-pwd",
            "pid-file " + self.path("binkd.pid"),
            "inbound " + self.path("inbound"), "inbound-nonsecure " + self.path("insecure"),
            "temp-inbound " + self.path("tmpin")]
        if self.port:  # the hub; the leaves only call it
            binkd.append("listen 127.0.0.1:%d" % self.port)
        for other, session, _, host in self.links:
            binkd.append("node %s@%s %s %s" % (address_text(other.address), DOMAIN, host, session))
        with open(self.path("binkd.cfg"), "w") as f:
            f.write("\n".join(binkd) + "\n")
        export = [address_text(o.address) for o, _, _, _ in self.links] + [address_text(p) for p, _ in self.points]
        prefs = [
            'SYSOP "Sysop %s"' % self.name, 'LOGFILE "%s"' % self.path("log", "crashmail.log"), "LOGLEVEL 5",
            'DUPEFILE "%s" 1000' % self.path("dupes"), "DUPEMODE BAD", "LOOPMODE LOG",
            "DEFAULTZONE %d" % ZONE, 'INBOUND "%s"' % self.path("inbound"),
            'OUTBOUND "%s"' % self.path("outbound"), 'TEMPDIR "%s"' % self.path("tmp"),
            'CREATEPKTDIR "%s"' % self.path("createpkt"),
            # The packets a flow file lists stay in the outbound, where the door looks.
            'PACKETDIR "%s"' % self.path("outbound"),
            'STATSFILE "%s"' % self.path("crashmail.stats"), "CHECKSEENBY", "AKA " + me,
            'DOMAIN "%s"' % DOMAIN]
        prefs += ['NODE %s "" "%s"' % (address_text(o.address), pw) for o, _, pw, _ in self.links]
        prefs += ['NODE %s "" "%s"' % (address_text(p), pw) for p, pw in self.points]
        prefs += ['AREA "BAD" %s JAM "%s"' % (me, self.path("msg", "BAD"))]
        for area in self.areas:
            prefs += ['AREA "%s" %s JAM "%s"' % (area, me, self.path("msg", area)), "EXPORT " + " ".join(export)]
        with open(self.path("crashmail.prefs"), "w") as f:
            f.write("\n".join(prefs) + "\n")

    def toss(self):
        wait = self.last_toss + TOSS_SPACING - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        run(["crashmail", "SETTINGS", self.path("crashmail.prefs"), "TOSS"], self.path("log", "crashmail.out"))
        self.last_toss = time.monotonic()

    def poll(self, hub):
        """One call to the hub: what each side queued for the other goes
        over. Returns once the hub has put what it got in its inbound."""
        before = set(os.listdir(hub.path("inbound")))
        sending = self.packets_for(hub.address)
        run(["binkd", "-p", "-P", "%s@%s" % (address_text(hub.address), DOMAIN), self.path("binkd.cfg")],
            self.path("log", "binkd.out"))
        if sending:
            wait_until(lambda: {n for n in os.listdir(hub.path("inbound")) if n.endswith(".pkt")} - before,
                       "%s's packets in the hub's inbound" % self.name)
        if self.packets_for(hub.address):
            raise Failed("%s's call to the hub left mail unsent" % self.name)

    def packets_for(self, node):
        flows = glob.glob(self.path("outbound", "%04x%04x.?lo" % (node[1], node[2])))
        return [row for flow in flows for row in open(flow).read().split() if row[0] != "~"]

    def point_folder(self, point):
        return self.path("outbound", "%04x%04x.pnt" % (point[1], point[2]))

    def queued_for(self, point):
        """The packets the flow files for the point list, as the tosser wrote them."""
        found = []
        for flow in sorted(glob.glob(os.path.join(self.point_folder(point), "%08x.?lo" % point[3]))):
            with open(flow, encoding="latin-1") as f:
                found += [row.strip().lstrip("^#") for row in f if row.strip() and row[0] != "~"]
        return found


PROCESSES = []  # (Popen, what) of every long-lived process the test started


def three_boards(root, password):
    """The lab's network: leaves A and C, each linked to the hub B with
    passwords of its own, the hub listening on a free port."""
    a = Node(root, "a", 1, "Alpha BBS")
    hub = Node(root, "b", 2, "Bravo Hub")
    c = Node(root, "c", 3, "Charlie BBS")
    hub.port = free_port()
    for leaf in (a, c):
        session, packets = password(), password()
        leaf.link(hub, session, packets)
        hub.link(leaf, session, packets)
    return a, hub, c


def run(argv, log, limit=DEADLINE):
    """A tosser or mailer run with a deadline, ended with its whole group."""
    with open(log, "ab") as out:
        proc = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            status = proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            raise Failed("%s did not finish within %d s" % (argv[0], limit))
        finally:
            if proc.poll() is None:  # its deadline passed, or the test is being stopped
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
    if status != 0:
        raise Failed("%s ended with status %d (log: %s)" % (argv[0], status, log))


def start_hub_mailer(hub):
    proc = subprocess.Popen(["binkd", "-s", hub.path("binkd.cfg")], stdout=open(hub.path("log", "binkd.out"), "ab"),
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
    PROCESSES.append(proc)
    wait_until(lambda: listening(hub.port) or proc.poll() is not None, "the hub's binkd listening")
    if proc.poll() is not None:
        raise Failed("the hub's binkd ended at once with status %d" % proc.returncode)


def stop_all():
    for proc in PROCESSES:
        if proc.poll() is None:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(timeout=5)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()


# ---------------------------------------------------------------- the doors
def ftn_settings(folder, point, node, password, bbs, area=AREA, more=()):
    lines = ["# this door is a point of the board's crashmail",
             "address = " + address_text(point), "uplink = " + address_text(node.address),
             "password = " + password, "inbound = " + node.path("inbound"),
             "outbound = " + node.path("outbound"), "zone = %d" % ZONE, "bbs = " + bbs,
             "area.0 = " + area] + list(more)
    with open(os.path.join(folder, "GLYPHWAL.FTN"), "w") as f:
        f.write("\n".join(lines) + "\n")


class Visit(Caller):
    """A caller who reads the wall the door draws first, adds the lines he
    was given, and leaves by the menu."""

    def __init__(self, build, folder, lines=()):
        super().__init__(build, folder)
        self.to_add = list(lines)
        self.everything = b""
        self.first_screen = None
        self.added = []

    def feed(self):
        before = len(self.seen)
        alive = super().feed()
        self.everything += self.seen[before:]
        return alive

    def at_menu(self):
        if self.first_screen is None:
            self.first_screen = self.everything
        if self.text is not None and (self.sig, self.text) not in self.added:
            self.added.append((self.sig, self.text))
        return not self.to_add

    def next_line(self):
        text, sig = self.to_add.pop(0)
        return text, sig

    def run(self, limit=DEADLINE):
        deadline = time.monotonic() + limit
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise Failed("the visit in %s did not end within %d s; the caller last saw %r"
                                 % (self.proc.args, limit, self.everything[-300:]))
                select.select([self.sock], [], [], min(left, 0.5))
                if not self.feed():
                    break
                self.answer()
            status = self.proc.wait(timeout=DEADLINE)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()
                self.proc.wait()
            self.sock.close()
        if status != 0:
            raise Failed("the door ended with status %d" % status)
        if self.first_screen is None:
            raise Failed("the caller never reached the menu")
        return self


def visit(build, folder, lines=()):
    return Visit(build, folder, lines).run()


def screen_text(raw):
    """What the caller read, without the door's cursor and colour sequences."""
    return ANSI.sub(b"", raw)


def wall_records(folder):
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        data = f.read()
    if len(data) < RECORD * WALL_LINES or len(data) % RECORD:
        raise Failed("Wall.0 in %s is %d bytes" % (folder, len(data)))
    rows = []
    for i in range(WALL_LINES):
        r = data[i * RECORD:(i + 1) * RECORD]
        rows.append((r[:SIG_WIDTH].rstrip(b" \0"), r[TEXT_OFFSET:TEXT_OFFSET + TEXT_WIDTH].rstrip(b" \0")))
    return rows


def count_on_wall(folder, sig, text):
    return wall_records(folder).count((sig.encode("latin-1"), text.encode("latin-1")))


# ---------------------------------------------------------------- the run
def check(problems, ok, what):
    if not ok:
        problems.append(what)


def run_script(name, scenario):
    """The frame of an FTN end-to-end script: its arguments, the skip when
    binkd or crashmail is missing, the cleanup on a signal, the logs when it
    fails. scenario(build, source, root, password) returns its problems."""
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("source")
    ap.add_argument("--keep", action="store_true", help="keep the folder, to read the logs")
    args = ap.parse_args()
    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    missing = [p for p in ("binkd", "crashmail") if shutil.which(p) is None]
    if missing:
        print("SKIPPED: %s not installed (Debian: apt-get install binkd crashmail)" % " and ".join(missing))
        return SKIP

    # ctest's timeout and a closed terminal end the run through the cleanup.
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda n, _: sys.exit(128 + n))
    root = tempfile.mkdtemp(prefix="glyphwall-%s-" % name)
    secrets_used = []

    def password():
        secrets_used.append(secrets.token_hex(4))
        return secrets_used[-1]

    problems = []
    try:
        problems = scenario(build, source, root, password)
    except AssertionError as e:
        problems.append(str(e))
    finally:
        stop_all()
        if problems:
            print("\n".join(["FAILED:"] + problems))
            show_logs(root, secrets_used)
        if args.keep:
            print("folder kept: " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    if problems:
        return 1
    print("%s: ok" % name)
    return 0


def show_logs(root, secrets_used):
    """The tail of every tosser and mailer log, passwords masked."""
    for log in sorted(glob.glob(os.path.join(root, "*", "log", "*")) + glob.glob(os.path.join(root, "*", "GLYPHWAL.ERR"))):
        with open(log, "rb") as f:
            text = f.read().decode("latin-1").splitlines()[-15:]
        for pw in secrets_used:
            text = [row.replace(pw, "********") for row in text]
        print("--- " + os.path.relpath(log, root) + "\n" + "\n".join("    " + row for row in text))


def scenario(build, source, root, password):
    problems = []
    a, hub, c = three_boards(root, password)
    door_a_password, door_c_password, unfiltered_password = password(), password(), password()
    door_a = a.point(1, door_a_password)
    door_c = c.point(1, door_c_password)
    unfiltered = hub.point(1, unfiltered_password)  # a board whose software keeps control bytes
    for node in (a, hub, c):
        node.configure()

    folder_a, folder_c = os.path.join(root, "door-a"), os.path.join(root, "door-c")
    for folder, caller in ((folder_a, "ANN CALLER"), (folder_c, "CY CALLER")):
        os.makedirs(folder)
        door_folder(folder, source, "COM1:", caller)
    ftn_settings(folder_a, door_a, a, door_a_password, a.bbs)
    ftn_settings(folder_c, door_c, c, door_c_password, c.bbs)
    start_hub_mailer(hub)

    # 1. A caller on A adds a line; the door drops a packet into A's inbound.
    from_a = ("`%Hello from `0Alpha`7, over the network", "Ann")
    visit(build, folder_a, [from_a])
    sent = wait_until(lambda: glob.glob(a.path("inbound", "*.pkt")), "the door's packet in A's inbound")
    check(problems, all(re.fullmatch(r"[0-9a-f]{8}\.pkt", os.path.basename(p)) for p in sent),
          "the door's packet names are not 8 hex digits: %r" % sent)
    own_copy = os.path.join(root, "own-line.pkt")
    shutil.copy(sent[0], own_copy)

    # A sender with the wrong packet password, and a board that does not
    # filter its lines, both on the same mail run.
    now = time.time()
    wrong = write_packet(a.path("inbound"), "0e000001.pkt", door_a, a.address, "wrongpw",
                         [ftn_packet.wall_line(door_a, a.address, 0x0E000001, "Eve",
                                               "a line with the wrong password", now, a.bbs)], now)
    hostile_text = "\x1b[5;31mBLINK\x07" + "x" * 200
    hostile_sig = "Mal\x1b[2Jlory the long-named"
    write_packet(hub.path("inbound"), "0f000001.pkt", unfiltered, hub.address, unfiltered_password,
                 [ftn_packet.wall_line(unfiltered, hub.address, 0x0F000001, hostile_sig, hostile_text, now,
                                       "Unfiltered")], now)

    # 2. The mail runs: A tosses, A calls the hub, the hub tosses, C calls
    # the hub, C tosses and queues the lines for its door.
    a.toss()
    check(problems, not os.path.exists(wrong) and os.path.exists(wrong + ".bad"),
          "A's tosser did not refuse the packet with the wrong password (inbound: %r)"
          % os.listdir(a.path("inbound")))
    a.poll(hub)
    hub.toss()
    c.poll(hub)
    c.toss()
    queued = wait_until(lambda: c.queued_for(door_c), "packets queued for C's door")
    delivered_copy = os.path.join(root, "delivered-twice.pkt")
    shutil.copy(queued[0], delivered_copy)

    # 3. A caller on C sees A's line and the unfiltered board's line, cleaned;
    # he adds a line of his own.
    from_c = ("Charlie answers: loud and clear", "Cy")
    seen_c = visit(build, folder_c, [from_c])
    screen = screen_text(seen_c.first_screen)
    check(problems, b"Hello from Alpha, over the network" in screen,
          "C's caller does not see A's line on his wall")
    check(problems, count_on_wall(folder_c, *reversed(from_a)) == 1, "C's Wall.0 does not hold A's line once")
    kept_text = hostile_text.replace("\x1b", "").replace("\x07", "")[:TEXT_KEPT]
    kept_sig = hostile_sig.replace("\x1b", "")[:SIG_KEPT].rstrip()
    check(problems, count_on_wall(folder_c, kept_sig, kept_text) == 1,
          "C's Wall.0 does not hold the unfiltered line cleaned and cut: %r" % wall_records(folder_c))
    check(problems, kept_text.encode() in screen and b"x" * (TEXT_KEPT - len("[5;31mBLINK") + 1) not in screen,
          "C's caller does not see the unfiltered line cut to the wall's width")
    check(problems, kept_sig.encode() in screen, "C's caller does not see the unfiltered signature cleaned")
    check(problems, b"\x1b[5;31m" not in seen_c.everything and b"BLINK\x07" not in seen_c.everything
          and b"Mal\x1b" not in seen_c.everything, "the unfiltered line's control bytes reached C's caller")
    check(problems, not c.queued_for(door_c) and not glob.glob(os.path.join(c.point_folder(door_c), "*.bsy")),
          "C's door left its flow file or busy flag behind: %r" % os.listdir(c.point_folder(door_c)))

    # 4. C's line goes back the same way; A's door also finds a damaged
    # packet and its own line again in its pick-up.
    c.toss()
    c.poll(hub)
    hub.toss()
    a.poll(hub)
    a.toss()
    wait_until(lambda: a.queued_for(door_a), "packets queued for A's door")
    damaged = os.path.join(a.point_folder(door_a), "0d000001.pkt")
    with open(damaged, "wb") as f:
        f.write(packet_header(a.address, door_a, door_a_password, now)[:40] + b"\xff" * 7)
    requeue(a.point_folder(door_a), door_a, [damaged, own_copy])

    seen_a = visit(build, folder_a, [("Still here after a damaged packet", "Ann")])
    screen = screen_text(seen_a.first_screen)
    check(problems, b"Charlie answers: loud and clear" in screen, "A's caller does not see C's line")
    check(problems, count_on_wall(folder_a, *reversed(from_c)) == 1, "A's Wall.0 does not hold C's line once")
    check(problems, count_on_wall(folder_a, *reversed(from_a)) == 1,
          "A's own line, delivered back to its door, is not on A's wall exactly once: %r" % wall_records(folder_a))
    check(problems, count_on_wall(folder_a, "Ann", "Still here after a damaged packet") == 1,
          "the visit after the damaged packet did not save its line")
    check(problems, not os.path.exists(damaged) and glob.glob(damaged + "*"),
          "the damaged packet was not set aside: %r" % os.listdir(a.point_folder(door_a)))
    errors = read(os.path.join(folder_a, "GLYPHWAL.ERR"))
    check(problems, b"0d000001" in errors, "the damaged packet is not in A's error log")

    # 5. The same line delivered to C's door a second time shows once.
    requeue(c.point_folder(door_c), door_c, [delivered_copy])
    seen_c = visit(build, folder_c)
    screen = screen_text(seen_c.first_screen)
    check(problems, screen.count(b"Hello from Alpha, over the network") == 1,
          "the line delivered twice does not show once on C's wall")
    check(problems, count_on_wall(folder_c, *reversed(from_a)) == 1, "the line delivered twice is twice in Wall.0")
    check(problems, not c.queued_for(door_c), "C's door did not take the second delivery")

    # 6. Once the mail has run again, both boards show the same wall.
    a.toss()
    a.poll(hub)
    hub.toss()
    c.poll(hub)
    c.toss()
    visit(build, folder_c)
    check(problems, wall_records(folder_c) == wall_records(folder_a),
          "the two boards' walls differ:\n  A %r\n  C %r" % (wall_records(folder_a), wall_records(folder_c)))

    # The refused line is on no wall and in no journal.
    for folder in (folder_a, folder_c):
        for name in os.listdir(folder):
            if name.startswith("Wall.0"):
                check(problems, b"wrong password" not in read(os.path.join(folder, name)),
                      "the line with the wrong password reached %s" % os.path.join(folder, name))
    return problems


def requeue(point_folder, point, packets):
    """Lists packets first in the point's flow file, as a tosser queues them
    (with "^": the mailer deletes each once sent)."""
    os.makedirs(point_folder, exist_ok=True)
    flow = os.path.join(point_folder, "%08x.flo" % point[3])
    rows = []
    for p in packets:
        kept = os.path.join(point_folder, os.path.basename(p))
        if p != kept:
            shutil.copy(p, kept)
        rows.append("^" + kept + "\n")
    with open(flow, "a+") as f:
        f.seek(0)
        rows += f.readlines()
        f.seek(0)
        f.truncate()
        f.writelines(rows)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


if __name__ == "__main__":
    sys.exit(run_script("ftn_e2e", scenario))
