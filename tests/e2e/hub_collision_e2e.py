#!/usr/bin/env python3
"""No packet lost at a hub: four boards that toss in the same second.

    board 1 --+
    board 2 --+-- hub 99:99/10 (binkd listens; crashmail forwards the echo)
    board 3 --+
    board 4 --+

Debian's crashmail names the packets it queues from the clock, so boards
that toss in the same second queue packets of the same name for the hub; for
lines of the same length they are of the same size and time too, and binkd
takes the second such file in one inbound folder for a resend of the first
("already have ..."): the board deletes it as sent, and its line is gone.

First the network as it used to be set up (one inbound at the hub): the
test sees the loss, so it can tell. Then the network as glyphwall-join sets
it up: every link's files land in an inbound folder of that link's own,
and each machine's tosses run one at a time, each in a later second than
the last (a second run in the same second would write over the packets the
first one queued). A caller adds a line at each board; the four boards toss
in the same second and call the hub one after the other; once the mail has run and
`./gwadmin pickup` has taken it into each door folder, every wall holds all
four lines, each exactly once.

    tests/e2e/hub_collision_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import glob
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
import ftn_e2e as ftn  # noqa: E402
from ftn_e2e import DOMAIN, Failed, Node, address_text, check, count_on_wall, visit  # noqa: E402
from door_folder import door_folder  # noqa: E402
from door_line import wait_until  # noqa: E402
import ftn_packet  # noqa: E402

BOARDS = 4
HUB_NODE = 10
RUN_LIMIT = 30  # seconds any one tosser or mailer run may take


class Board(Node):
    """A node whose mailer gives every link an inbound folder of its own
    (the last field of binkd's node line) when `boxes`, and whose tosses
    take the main inbound and then each link's folder, one run at a time."""

    def __init__(self, root, name, node, bbs, boxes):
        super().__init__(root, name, node, bbs)
        self.boxes = boxes

    def box(self, other):
        return self.path("boxes", "%d.%d.%d" % other.address[:3])

    def configure(self):
        super().configure()
        if not self.boxes:
            return
        with open(self.path("binkd.cfg")) as f:
            rows = f.read().splitlines()
        for other, _, _, _ in self.links:
            os.makedirs(self.box(other))
            mark = "node %s@%s " % (address_text(other.address), DOMAIN)
            rows = [row + " - - " + self.box(other) if row.startswith(mark) else row for row in rows]
        with open(self.path("binkd.cfg"), "w") as f:
            f.write("\n".join(rows) + "\n")

    def tosses(self):
        """The crashmail runs of one toss: the main inbound, where the door
        drops its packets, then every link's own folder."""
        prefs = ["crashmail", "SETTINGS", self.path("crashmail.prefs")]
        return [prefs + ["TOSS"]] + [prefs + ["TOSSDIR", self.box(o)] for o, _, _, _ in self.links if self.boxes]

    def toss_all(self):
        for argv in self.tosses():
            wait = self.last_toss + ftn.TOSS_SPACING - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            ftn.run(argv, self.path("log", "crashmail.out"), RUN_LIMIT)
            self.last_toss = time.monotonic()

    def queued(self):
        """The files queued for the hub, by name and size, as binkd sends them."""
        flows = glob.glob(self.path("outbound", "%04x%04x.?lo" % (ftn.NET, HUB_NODE)))
        rows = [row.lstrip("^#") for flow in flows for row in open(flow).read().split() if row[0] != "~"]
        return sorted((os.path.basename(row), os.path.getsize(row)) for row in rows)


def together(commands, logs, what):
    """Starts every command at once and waits for all: boards that are
    separate machines do their work at the same moment."""
    procs = []
    for argv, log in zip(commands, logs):
        procs.append(subprocess.Popen(argv, stdout=open(log, "ab"), stderr=subprocess.STDOUT,
                                      stdin=subprocess.DEVNULL, start_new_session=True))
    ftn.PROCESSES.extend(procs)
    deadline = time.monotonic() + RUN_LIMIT
    for proc in procs:
        try:
            proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            raise Failed("%s did not finish within %d s" % (what, RUN_LIMIT))
        if proc.returncode != 0:
            raise Failed("%s: %s ended with status %d" % (what, proc.args[0], proc.returncode))


def at_the_start_of_a_second():
    """Sleeps to just after the clock's next whole second, so that what
    follows at once falls in one second even on a busy machine."""
    time.sleep(1.02 - time.time() % 1)


def network(root, prefix, boxes, password):
    hub = Board(root, prefix + "hub", HUB_NODE, "The Hub", boxes)
    hub.port = ftn.free_port()
    # Board names of one length: their lines make packets of one size.
    boards = [Board(root, "%s%d" % (prefix, n), n, "Board %d" % n, boxes) for n in range(1, BOARDS + 1)]
    for board in boards:
        session, packets = password(), password()
        board.link(hub, session, packets)
        hub.link(board, session, packets)
    return hub, boards


def toss_in_one_second(problems, boards, why):
    """Every board tosses at the same moment; they must have queued packets of
    the same name and size for the hub, or the run shows nothing."""
    at_the_start_of_a_second()
    together([b.tosses()[0] for b in boards], [b.path("log", "crashmail.out") for b in boards], "the boards' tosses")
    queued = [b.queued() for b in boards]
    if any(not q for q in queued):
        raise Failed("a board queued nothing for the hub: %r" % queued)
    if len({tuple(q) for q in queued}) == len(boards):
        raise Failed("the boards' tosses fell in different seconds (%r): %s shows nothing" % (queued, why))
    return queued


def call_hub(boards, hub):
    """Each board calls the hub as soon as the one before has hung up, as
    boards on a schedule do. (Overlapping calls get by even with one
    inbound: binkd looks for a file it has when one begins, and renames
    the second of two that end with the same name.)"""
    for b in boards:
        ftn.run(["binkd", "-p", "-P", "%s@%s" % (address_text(hub.address), DOMAIN), b.path("binkd.cfg")],
                b.path("log", "binkd.out"), RUN_LIMIT)
        if b.queued():
            raise Failed("%s's call left mail for the hub unsent" % b.name)


def files_at(hub):
    found = glob.glob(hub.path("inbound", "*.pkt")) + glob.glob(hub.path("boxes", "*", "*.pkt"))
    return sorted(os.path.relpath(p, hub.folder) for p in found)


def one_inbound_loses_packets(problems, root, password):
    """The old setup: a packet the doors wrote for each board, tossed by all
    four in one second and sent, reaches the hub fewer times."""
    hub, boards = network(root, "old-", False, password)
    doors = [b.point(1, password()) for b in boards]
    for node in [hub] + boards:
        node.configure()
    now = time.time()
    for b, door in zip(boards, doors):
        line = ftn_packet.wall_line(door, b.address, 0x0C000001, "Sig", "the line of board %s" % b.name[-1], now, b.bbs)
        ftn.write_packet(b.path("inbound"), "0c000001.pkt", door, b.address, b.points[0][1], [line], now)
    toss_in_one_second(problems, boards, "the old setup's loss")
    ftn.start_hub_mailer(hub)
    call_hub(boards, hub)
    arrived = files_at(hub)
    with open(hub.path("log", "binkd.log"), errors="replace") as f:
        dropped = f.read().count("already have")
    check(problems, len(arrived) < BOARDS and dropped > 0,
          "with one inbound the hub should have lost packets, yet it has %r and logged %d \"already have\""
          % (arrived, dropped))


def scenario(build, source, root, password):
    problems = []
    one_inbound_loses_packets(problems, root, password)

    hub, boards = network(root, "", True, password)
    folders, lines = [], []
    for b in boards:
        door = b.point(1, password())
        folder = os.path.join(root, "door-" + b.name)
        os.makedirs(folder)
        door_folder(folder, source, "COM1:", "CALLER %s" % b.name)
        ftn.ftn_settings(folder, door, b, b.points[0][1], b.bbs)
        # As glyphwall-newdoor links it, so that the command runs as the README gives it.
        os.symlink(os.path.join(build, "gwadmin"), os.path.join(folder, "gwadmin"))
        folders.append(folder)
        lines.append(("a line from board %s of four" % b.name, "Sig %s" % b.name))
    for node in [hub] + boards:
        node.configure()
    ftn.start_hub_mailer(hub)

    # A caller at every board adds his line; each door drops its packet.
    for b, folder, line in zip(boards, folders, lines):
        visit(build, folder, [line])
        wait_until(lambda: glob.glob(b.path("inbound", "*.pkt")), "%s's door's packet in its inbound" % b.name)
    queued = toss_in_one_second(problems, boards, "this run")
    call_hub(boards, hub)
    arrived = files_at(hub)
    check(problems, len(arrived) == BOARDS,
          "the hub has %r of the boards' packets %r (binkd's log: already have?)" % (arrived, queued))

    # The hub forwards the echo to every other board; they call and toss.
    hub.toss_all()
    call_hub(boards, hub)
    for b in boards:
        b.toss_all()

    # The doors take their mail without a caller, as cron runs it.
    for b, folder in zip(boards, folders):
        done = subprocess.run(["./gwadmin", "pickup"], cwd=folder, capture_output=True, timeout=RUN_LIMIT)
        check(problems, done.returncode == 0 and done.stdout.startswith(b"took "),
              "./gwadmin pickup at %s: status %d, out %r, err %r"
              % (b.name, done.returncode, done.stdout, done.stderr))
        for text, sig in lines:
            seen = count_on_wall(folder, sig, text)
            check(problems, seen == 1, "%s's wall holds %r %d times, not once" % (b.name, text, seen))
    return problems


if __name__ == "__main__":
    sys.exit(ftn.run_script("hub_collision_e2e", scenario))
