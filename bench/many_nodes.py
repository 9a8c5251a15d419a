#!/usr/bin/env python3
"""Many nodes on one wall: N door processes, each a scripted caller on its own
inherited line (a socket pair as standard input and output, as a BBS hands a
native door its caller), adding lines as fast as the dialogue allows.

Afterwards every line added must be in the log exactly once, the last ten
lines of the log must be the wall, and every record must be whole.

    bench/many_nodes.py BUILD_DIR [--nodes 20] [--seconds 30]
"""
import argparse
import os
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "testing"))
from door_folder import NodeCaller, nodes_folder, run_callers, verdict  # noqa: E402

RECORD = 80


def records(wall):
    return [wall[i * RECORD:(i + 1) * RECORD] for i in range(10)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--nodes", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=30)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    folder = tempfile.mkdtemp(prefix="glyphwall-nodes-")
    nodes_folder(folder, REPO, args.nodes)
    callers = [NodeCaller(build, folder, n) for n in range(args.nodes)]
    start = time.monotonic()
    if not run_callers(callers, args.seconds, args.seconds + 60):
        print("callers still connected a minute after the end", file=sys.stderr)
        return 1
    elapsed = time.monotonic() - start
    statuses = [c.proc.wait(timeout=10) for c in callers]

    added = [line for c in callers for line in c.added]
    # A caller leaves only from the menu, so every line he typed was saved.
    with open(os.path.join(folder, "GLYPHWAL.LOG"), "rb") as f:
        log = f.read().decode("cp437").split("\r\n")
    logged = [l.split(" - ", 1)[1].rstrip() for l in log if " - " in l and not l.startswith(("0", "1"))]
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()

    problems = []
    if any(statuses):
        problems.append("exit statuses %r" % statuses)
    missing = [l for l in added if logged.count(l) != 1]
    if missing:
        problems.append("%d lines not in the log exactly once, e.g. %r" % (len(missing), missing[:3]))
    extra = [l for l in logged if l not in set(added)]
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
    return verdict(problems, folder)


if __name__ == "__main__":
    sys.exit(main())
