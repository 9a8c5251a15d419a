#!/usr/bin/env python3
"""gwadmin against a wall that two door processes are adding to at the same
time: the sysop lists, removes, restores and exports in a loop while two
scripted callers add lines as fast as the dialogue allows. Node 1 also
exports the wall after every line (/X, into a path that holds "/S" and "/W").

Afterwards: every line added is in the log exactly once (node 1's too: the export path did not switch the log
off); replaying the log
(callers' lines pushed, the sysop's removals and restores applied) gives
the wall byte for byte in its fields, so the log is in the wall's order and
no line was lost; every record is whole; the door's last export is a wall
the replay went through.

    tests/e2e/gwadmin_nodes_e2e.py BUILD_DIR SOURCE_DIR
"""
import html.parser
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import threading

SOURCE = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else \
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "testing"))
from door_folder import NodeCaller, nodes_folder, run_callers, verdict  # noqa: E402

RECORD = 80
SECONDS = 3.0
DEADLINE = 60.0
REFUSALS = ("is blank: nothing to remove", "nothing to restore", "since line")


def said(sig, text):
    """Line 2 of a log entry for a line without codes or asterisks."""
    return sig + " " + " - " + text + " "


def wall_lines(wall):
    lines = []
    for i in range(10):
        r = wall[i * RECORD:(i + 1) * RECORD]
        if r[:68] == b"\0" * 68:
            lines.append(None)
        else:
            lines.append(said(r[:13].rstrip(b" ").decode("cp437"), r[13:68].rstrip(b" ").decode("cp437")))
    return lines


def sysop_loop(build, folder, web, stop, results):
    rng = random.Random(14)
    gwadmin = os.path.join(build, "gwadmin")
    # The doors make the wall when their first caller arrives; before that
    # "there is no wall" is the right answer, and not what this test is about.
    while not stop.is_set() and not os.path.exists(os.path.join(folder, "Wall.0")):
        stop.wait(0.05)
    while not stop.is_set():
        step = rng.choice([[["list"]], [["remove", str(rng.randint(1, 10))], ["restore"]], [["restore"]],
                           [["export", web]]])
        for cmd in step:
            done = subprocess.run([gwadmin] + cmd, cwd=folder, capture_output=True, timeout=DEADLINE)
            results.append((cmd, done.returncode, done.stdout.decode(), done.stderr.decode()))


def main():
    build = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="glyphwall-gwadmin-")
    nodes_folder(folder, SOURCE, 2)
    web = os.path.join(folder, "Site", "www")  # "/Site/www" holds /S and /W
    os.makedirs(web)
    sysop_web = os.path.join(folder, "sysop")
    os.makedirs(sysop_web)
    problems = []

    line = ("node%d line %04d <&>", "n%d")
    callers = [NodeCaller(build, folder, 0, *line), NodeCaller(build, folder, 1, *line, options=["/X" + web])]
    stop = threading.Event()
    results = []
    sysop = threading.Thread(target=sysop_loop, args=(build, folder, sysop_web, stop, results))
    sysop.start()
    try:
        if not run_callers(callers, SECONDS, DEADLINE):
            problems.append("the callers were still connected after %d s" % DEADLINE)
    finally:
        stop.set()
        sysop.join(timeout=2 * DEADLINE)
        for c in callers:
            if c.proc.poll() is None:
                c.proc.kill()
    statuses = [c.proc.wait(timeout=10) for c in callers]
    if any(statuses):
        problems.append("door exit statuses %r" % statuses)

    # What gwadmin said: done, or one of its refusals, each one line (run as
    # root, after the one line that says so).
    for cmd, status, out, err in results:
        if os.geteuid() == 0:
            if not err.startswith("gwadmin: running as root:"):
                problems.append("gwadmin %s run as root does not say so: %r" % (" ".join(cmd), err))
            err = err[err.find("\n") + 1:]
        if status == 0 and cmd[0] == "list":
            rows = out.split("\n")[:-1]
            if len(rows) != 10 or any(row.split("\t")[0] != str(i + 1) or row.count("\t") != 4
                                      for i, row in enumerate(rows)):
                problems.append("a list that is not ten rows of five fields: %r" % out)
        elif status != 0 and (status != 1 or err.count("\n") != 1 or not any(r in err for r in REFUSALS)):
            problems.append("gwadmin %s: status %d, %r" % (" ".join(cmd), status, err))
    did = {(cmd[0], status == 0) for cmd, status, _, _ in results}
    # A restore while lines pour in is mostly refused, rightly; it is not asked for.
    for wanted in ("remove", "export"):
        if (wanted, True) not in did:
            problems.append("gwadmin never managed a %s while the doors ran" % wanted)

    with open(os.path.join(folder, "GLYPHWAL.LOG"), "rb") as f:
        log = f.read().decode("cp437").split("\r\n")
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()

    added = [(c.sig, t) for c in callers for t in c.added]
    logged = [log[i + 1] for i in range(len(log) - 1) if re.match(r"\d\d-\d\d-\d{4} - .* - Conversation 0 - ", log[i])]
    for sig, text in added:
        if logged.count(said(sig, text)) != 1:
            problems.append("not in the log exactly once: %r" % text)

    # Replay the log onto an empty wall.
    replay, states = [None] * 10, []
    for line in logged:
        sysop = re.match(r"\*SYSOP\* - (Removed|Restored) line (\d+): (.*)$", line)
        if sysop:
            k = int(sysop.group(2))
            if sysop.group(1) == "Removed":
                if replay[k - 1] != sysop.group(3):
                    problems.append("removed line %d is %r in the log, %r in the replay" % (k, sysop.group(3), replay[k - 1]))
                del replay[k - 1]
                replay.insert(0, None)
            else:
                del replay[0]
                replay.insert(k - 1, sysop.group(3))
        else:
            replay = replay[1:] + [line]
        states.append(list(replay))
    if wall_lines(wall) != replay:
        problems.append("the wall is not the log replayed:\n  wall   %r\n  replay %r" % (wall_lines(wall), replay))
    if len(wall) != 10 * RECORD:
        problems.append("a wall of %d bytes" % len(wall))
    for i in range(10):
        r = wall[i * RECORD:(i + 1) * RECORD]
        if r[68:] != b"\0" * 12 or (r[:68] != b"\0" * 68 and not re.match(rb"n\d {11}node\d line \d{4} <&> *$", r[:68])):
            problems.append("a torn record: %r" % r)

    # Once the doors are gone: remove and restore give the wall back byte for byte.
    gwadmin = os.path.join(build, "gwadmin")
    written = [i + 1 for i, line in enumerate(wall_lines(wall)) if line]
    for k in sorted({str(written[0]), str(written[len(written) // 2]), str(written[-1])}):
        for cmd in (["remove", k], ["restore"]):
            done = subprocess.run([gwadmin] + cmd, cwd=folder, capture_output=True, timeout=DEADLINE)
            if done.returncode != 0:
                problems.append("gwadmin %s after the run: %r" % (" ".join(cmd), done.stderr))
        with open(os.path.join(folder, "Wall.0"), "rb") as f:
            if f.read() != wall:
                problems.append("remove %s and restore changed the wall" % k)

    # The door's own export is a wall the replay went through.
    try:
        with open(os.path.join(web, "Wall.0.json"), encoding="utf-8") as f:
            exported = json.load(f)
        lines = [said(l["signature"], l["text"]) if l["text"] else None for l in exported["lines"]]
        if lines not in states:
            problems.append("the door's export is no state the wall was in: %r" % lines)
        with open(os.path.join(web, "Wall.0.html"), encoding="utf-8") as f:
            html.parser.HTMLParser().feed(f.read())
        leftovers = [n for n in os.listdir(web) if n not in ("Wall.0.json", "Wall.0.html")]
        if leftovers:
            problems.append("files left in the web folder: %r" % leftovers)
    except (OSError, ValueError, KeyError) as e:
        problems.append("the door's export: %s" % e)

    print("lines added: %d, gwadmin runs: %d, removals: %d, restores: %d" %
          (len(added), len(results), sum(1 for c, s, _, _ in results if c[0] == "remove" and s == 0),
           sum(1 for c, s, _, _ in results if c[0] == "restore" and s == 0)))
    return verdict(problems, folder)


if __name__ == "__main__":
    sys.exit(main())
