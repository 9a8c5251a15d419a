#!/usr/bin/env python3
"""Many nodes on one wall: N door processes, each a scripted caller on its own
inherited line (a socket pair as standard input and output, as a BBS hands a
native door its caller), adding lines as fast as the dialogue allows.

Afterwards every line added must be in the log exactly once, the last ten
lines of the log must be the wall, and every record must be whole.

With --kills, doors are killed outright (SIGKILL: nothing of theirs runs) at
random moments, each replaced by a new door on its node: the line a killed
door was storing may be in the log or not, but the wall is still the log's
last ten. With --full-disk (root), the door folder is a small disk that a
filler keeps filling and freeing: a line the disk cannot take is refused on
the caller's screen and is in neither the log nor the wall.

With --reference it runs bench's bare_wall_writer (the disk's limit: one
writer holding the lock and making only the calls a durable line needs) in
turns with the doors, in a folder beside theirs: every two seconds of the
doors' time the callers stop answering for half a second and the bare
writer has the disk. It prints the doors' lines per second (their own time
only) as a share of the writer's, beside the target of 0.6: both see the
same disk, whose pace on a shared machine swings from one second to the next.

    bench/many_nodes.py BUILD_DIR [--nodes 20] [--seconds 30] [--kills 2] [--full-disk] [--reference] [--seed N]
"""
import argparse
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "testing"))
from door_folder import PROMPT, NodeCaller, nodes_folder, verdict  # noqa: E402

RECORD = 80
REFUSED = b"Nothing was added."
# What a door that cannot start tells its caller before it ends (on the full
# disk: a theme list it could not write, a start it could not note).
CANNOT_START = b"Glyphwall cannot start now"
DISK = "16m"     # the small disk of --full-disk
PAGE = 4096
IN_NAMESPACE = "GLYPHWALL_MANY_NODES_NAMESPACE"


def records(wall):
    return [wall[i * RECORD:(i + 1) * RECORD] for i in range(10)]


class LoadCaller(NodeCaller):
    """A node's caller who tells a stored line from a refused one: `added`
    holds the lines the door went back to its menu after without a refusal,
    `refused` the others, `pending` the one on its way (Enter pressed)."""

    def __init__(self, build, folder, node, first_seq=0):
        super().__init__(build, folder, node)
        self.seq, self.refused, self.pending = first_seq, [], None
        self.prompted = False

    def entered(self):
        self.pending = self.text

    def answer(self):
        if PROMPT in self.seen:
            self.prompted = True
        if self.state == "menu" and PROMPT in self.seen and self.pending is not None:
            (self.refused if REFUSED in self.seen else self.added).append(self.pending)
            self.pending = None
        super().answer()

    def could_not_start(self):
        """Ended before its first menu, saying it cannot start, and exited
        as the door does then: what a door may do on a disk with no room."""
        return not self.prompted and CANNOT_START in self.seen and self.proc.returncode == 0

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=10)
        self.sock.close()


def fill_and_free(folder, stop, rng):
    """Fills the disk to its last byte, then gives it back a page at a time
    (so that there is room for one file and not for the next, over and
    over), then frees it, and again, until `stop`."""
    ballast = os.path.join(folder, "ballast")
    while not stop.is_set():
        fd = os.open(ballast, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        try:
            for chunk in (1 << 16, 1 << 12, 1 << 9, 1 << 6, 1):
                try:
                    while not stop.is_set():
                        os.write(fd, b"\0" * chunk)
                except OSError:
                    pass
            size = os.fstat(fd).st_size
            for _ in range(rng.randint(1, 24)):
                if stop.wait(rng.uniform(0.002, 0.02)):
                    break
                size = max(0, size - PAGE)
                os.ftruncate(fd, size)
        finally:
            os.close(fd)
        os.unlink(ballast)
        stop.wait(rng.uniform(0.01, 0.2))


def run(callers, make_caller, seconds, limit, kills, rng, ended, reference=None):
    """Answers every caller's door until all have left, killing a random
    node's door `kills` times a second (a new one takes its place) until
    `seconds` are up; then each leaves at his next menu. Returns the lines
    that killed doors were storing (each may or may not have been stored),
    or None when callers were still there after `limit` seconds. Doors that
    end by themselves, unasked, go to `ended`, and a new one takes over.
    A `reference` takes its turns while the doors run; its time does not
    count as theirs."""
    start = time.monotonic()
    maybe = []
    next_kill = start + (rng.expovariate(kills) if kills else float("inf"))
    live = {c.sock.fileno(): c for c in callers}
    while live:
        now = time.monotonic()
        if reference and now - start < seconds and reference.due(now):
            spent = reference.take()
            start += spent
            next_kill += spent
            continue
        if now - start > limit:
            return None
        stop = now - start >= seconds
        if not stop and now >= next_kill:
            victim = rng.choice(list(live.values()))
            del live[victim.sock.fileno()]
            victim.kill()
            if victim.pending is not None:
                maybe.append(victim.pending)
            replacement = make_caller(victim.node, victim.seq)
            callers[callers.index(victim)] = replacement
            # The killed door's lines stay counted with it.
            callers.append(victim)
            live[replacement.sock.fileno()] = replacement
            next_kill = now + rng.expovariate(kills)
        ready, _, _ = select.select(list(live), [], [], 0.05)
        for fd in ready:
            c = live[fd]
            if not c.feed():
                del live[fd]
                if c.state != "leaving":
                    # Gone without being asked to leave: what it was storing
                    # may be stored or not, and the node goes on.
                    ended.append(c)
                    if c.pending is not None:
                        maybe.append(c.pending)
                    if not stop:
                        replacement = make_caller(c.node, c.seq)
                        callers.append(replacement)
                        live[replacement.sock.fileno()] = replacement
                continue
            c.stop = stop
            c.answer()
    return maybe


class Reference:
    """The bare durable sequence in turns with the doors: every `every`
    seconds of theirs, `turn` seconds of bare_wall_writer in a folder of its
    own beside `beside`, on the same disk. Meanwhile nobody answers the
    callers: their doors wait at the menu, or finish the line they are
    storing."""

    def __init__(self, build, beside, every=2.0, turn=0.5):
        self.program = os.path.join(build, "bench", "bare_wall_writer")
        self.folder = tempfile.mkdtemp(prefix="glyphwall-bare-", dir=os.path.dirname(beside))
        self.every, self.turn = every, turn
        self.next = None
        self.rates = []
        self.seconds = 0.0

    def due(self, now):
        if self.next is None:
            self.next = now + self.every
        return now >= self.next

    def take(self):
        start = time.monotonic()
        done = subprocess.run([self.program, self.folder, str(self.turn)], capture_output=True, text=True,
                              timeout=self.turn + 60, check=True)
        self.rates.append(float(done.stdout.split(":")[1]))
        spent = time.monotonic() - start
        self.seconds += spent
        self.next = time.monotonic() + self.every
        return spent

    def rate(self):
        return sum(self.rates) / len(self.rates)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def on_small_disk(argv):
    """Runs this script again in a mount namespace of its own, where the door
    folder can be a small disk; False when that cannot be done here."""
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("mount"):
        return False
    if subprocess.run(["unshare", "-m", "true"], capture_output=True).returncode != 0:
        return False
    env = dict(os.environ, **{IN_NAMESPACE: "1"})
    return subprocess.run(["unshare", "-m", sys.executable, os.path.abspath(__file__)] + argv, env=env).returncode


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--nodes", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=30)
    ap.add_argument("--kills", type=float, default=0, help="SIGKILLs a second, each of a random node's door")
    ap.add_argument("--full-disk", action="store_true", help="a door folder on a disk that fills and frees (root)")
    ap.add_argument("--reference", action="store_true",
                    help="first measure the bare durable sequence by one writer, and print the doors' share of it")
    ap.add_argument("--seed", type=int, default=int(os.environ.get("GW_MANY_NODES_SEED", time.time())))
    args = ap.parse_args()
    if args.full_disk and not os.environ.get(IN_NAMESPACE):
        status = on_small_disk(sys.argv[1:])
        if status is not False:
            return status
        print("full disk: left out (it needs root and unshare -m); the nodes run on the machine's disk")
        args.full_disk = False
    build = os.path.abspath(args.build)
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="glyphwall-nodes-")
    reference = Reference(build, folder, every=min(2.0, args.seconds / 2)) if args.reference else None
    if args.full_disk:
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + DISK, "tmpfs", folder], check=True)
    nodes_folder(folder, REPO, args.nodes)
    stop_filling = threading.Event()
    filler = None
    if args.full_disk:
        filler = threading.Thread(target=fill_and_free, args=(folder, stop_filling, random.Random(args.seed + 1)))
        filler.start()

    def make_caller(node, first_seq=0):
        return LoadCaller(build, folder, node, first_seq)

    callers = [make_caller(n) for n in range(args.nodes)]
    start = time.monotonic()
    try:
        ended = []
        maybe = run(callers, make_caller, args.seconds, args.seconds + 60, args.kills, rng, ended, reference)
    finally:
        if reference:
            reference.remove()
        stop_filling.set()
        if filler:
            filler.join()
            if os.path.exists(os.path.join(folder, "ballast")):
                os.unlink(os.path.join(folder, "ballast"))
    if maybe is None:
        print("callers still connected a minute after the end", file=sys.stderr)
        return 1
    elapsed = time.monotonic() - start - (reference.seconds if reference else 0)
    killed = [c for c in callers if c.proc.returncode == -signal.SIGKILL]
    statuses = [c.proc.wait(timeout=10) for c in callers if c not in killed]
    not_started = [c for c in ended if args.full_disk and c.could_not_start()]
    problems_ended = []
    if len(ended) > len(not_started):
        problems_ended = ["%d doors ended by themselves, not by their menu" % (len(ended) - len(not_started))]
        problems_ended += ["  node %d, exit status %r, %s, after %r" % (c.node, c.proc.returncode, c.state, c.seen[-300:])
                           for c in ended if c not in not_started][:5]

    added = [line for c in callers for line in c.added]
    refused = [line for c in callers for line in c.refused]
    # A caller leaves only from the menu, so every line he typed was saved or refused.
    log_path = os.path.join(folder, "GLYPHWAL.LOG")
    log = []
    if os.path.exists(log_path):
        with open(log_path, "rb") as f:
            log = f.read().decode("cp437").split("\r\n")
    logged = [l.split(" - ", 1)[1].rstrip() for l in log if " - " in l and not l.startswith(("0", "1"))]
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()

    problems = problems_ended
    if any(statuses):
        problems.append("exit statuses %r" % statuses)
    missing = [l for l in added if logged.count(l) != 1]
    if missing:
        problems.append("%d lines not in the log exactly once, e.g. %r" % (len(missing), missing[:3]))
    twice = [l for l in maybe if logged.count(l) > 1]
    if twice:
        problems.append("lines of killed doors in the log more than once: %r" % twice[:3])
    stored_refused = [l for l in refused if l in set(logged)]
    if stored_refused:
        problems.append("%d refused lines in the log, e.g. %r" % (len(stored_refused), stored_refused[:3]))
    extra = [l for l in logged if l not in set(added) | set(maybe)]
    if extra:
        problems.append("%d log lines nobody added" % len(extra))
    if len(wall) % RECORD or len(wall) < 10 * RECORD:
        problems.append("wall file of %d bytes" % len(wall))
    texts = [r[13:68].rstrip(b" ").decode("cp437") for r in records(wall)]
    if texts != logged[-10:]:
        problems.append("the wall is not the last ten of the log:\n  wall %r\n  log  %r" % (texts, logged[-10:]))
    for r in records(wall):
        if r[68:80] != b"\0" * 12:
            problems.append("a torn record: %r" % r)
            break

    print("nodes: %d, seconds: %.1f, lines added: %d, lines per second: %.1f, lines lost: %d"
          % (args.nodes, elapsed, len(added), len(added) / elapsed, len(missing)))
    if reference is not None and reference.rates:
        bare = reference.rate()
        share = len(added) / elapsed / bare
        print("bare durable sequence, one writer: %.1f lines per second (%d turns, %.0f to %.0f); "
              "the doors reach %.2f of it (target 0.6): %s"
              % (bare, len(reference.rates), min(reference.rates), max(reference.rates), share,
                 "PASS" if share >= 0.6 else "OVER"))
    elif reference is not None:
        print("bare durable sequence: not measured (the doors ended before its first turn)")
    if args.kills or args.full_disk:
        print("seed %d: doors killed: %d (lines on their way: %d, of them stored: %d), lines refused: %d, "
              "doors that could not start on the full disk: %d"
              % (args.seed, len(killed), len(maybe), sum(1 for l in maybe if l in set(logged)), len(refused),
                 len(not_started)))
    if args.full_disk:
        # The small disk goes with this namespace: what it held is kept beside it.
        if problems:
            kept = tempfile.mkdtemp(prefix="glyphwall-nodes-kept-")
            for name in os.listdir(folder):
                shutil.copy(os.path.join(folder, name), kept)
        subprocess.run(["umount", folder], check=True)
        if problems:
            os.rmdir(folder)
            folder = kept
    return verdict(problems, folder)


if __name__ == "__main__":
    sys.exit(main())
