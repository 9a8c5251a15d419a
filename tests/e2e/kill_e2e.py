#!/usr/bin/env python3
"""A door killed outright (SIGKILL: no handler runs) at random moments while
its caller adds line after line. After every kill the wall must still be a
wall: whole 80-byte records, spare bytes zero, each record either never
written or exactly one line that was typed with its own signature, in the
order typed, and the last line the door confirmed still there. Killed saves
must not leave temp files behind to pile up.

    tests/e2e/kill_e2e.py BUILD_DIR SOURCE_DIR [--seed N] [--kills 30]
"""
import argparse
import os
import random
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                                "testing"))
from door_folder import WALL_LINES as LINES, WALL_RECORD as RECORD, Caller, door_folder_with_wall  # noqa: E402
from door_line import DEADLINE  # noqa: E402

SIG_WIDTH, TEXT_WIDTH, SPARE_OFFSET = 13, 55, 68
NEVER_WRITTEN = b"\0" * SPARE_OFFSET


class Visit(Caller):
    """One door with a scripted caller on its inherited line."""

    def __init__(self, build, folder, first_seq):
        super().__init__(build, folder)
        self.seq = first_seq
        self.typed = []        # (sig, text) whose text went to the door
        self.confirmed = None  # the last line the door went back to the menu after
        self.leave_when_saved = False

    def at_menu(self):
        if self.typed and self.typed[-1][1] == self.text:
            self.confirmed = self.typed[-1]
        return self.leave_when_saved and self.confirmed is not None

    def next_line(self):
        self.seq += 1
        line = "line %05d from a caller who is killed" % self.seq
        sig = "sig%05d" % self.seq
        self.typed.append((sig, line))
        return line, sig

    def step(self):
        self.feed()
        self.answer()

    def kill(self):
        self.proc.send_signal(signal.SIGKILL)
        self.proc.wait(timeout=DEADLINE)
        self.sock.close()


def field(value, width):
    return value.encode().ljust(width, b" ")[:width]


def check_wall(wall, typed, confirmed):
    """Problems with the wall file as a killed door left it."""
    if len(wall) < RECORD * LINES or len(wall) % RECORD:
        return ["the wall file is %d bytes" % len(wall)]
    records = {field(sig, SIG_WIDTH) + field(text, TEXT_WIDTH): n for n, (sig, text) in enumerate(typed)}
    problems, order = [], []
    for r in range(LINES):
        record = wall[r * RECORD:(r + 1) * RECORD]
        if record[SPARE_OFFSET:] != b"\0" * (RECORD - SPARE_OFFSET):
            problems.append("record %d: spare bytes %r" % (r + 1, record[SPARE_OFFSET:]))
        body = record[:SPARE_OFFSET]
        if body == NEVER_WRITTEN:
            if order:
                problems.append("record %d: an unwritten record below a written one" % (r + 1))
        elif body in records:
            order.append(records[body])
        else:
            problems.append("record %d is no line that was typed: %r" % (r + 1, body))
    if order != sorted(set(order)):
        problems.append("the lines are not in the order typed: %r" % order)
    if confirmed is not None:
        last_kept = typed.index(confirmed)
        if not order or order[-1] < last_kept:
            problems.append("a saved line is lost: %r" % (confirmed,))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("source")
    ap.add_argument("--seed", type=int, default=int(os.environ.get("GW_KILL_SEED", "20240601")))
    ap.add_argument("--kills", type=int, default=30)
    args = ap.parse_args()
    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    rng = random.Random(args.seed)
    folder = tempfile.mkdtemp(prefix="glyphwall-kill-")
    door_folder_with_wall(folder, source)
    typed, confirmed, problems, seq = [], None, [], 0
    deadline = time.monotonic() + 60
    try:
        for kill in range(args.kills):
            visit = Visit(build, folder, seq)
            kill_at = time.monotonic() + rng.uniform(0.05, 0.5)
            while time.monotonic() < kill_at:
                select.select([visit.sock], [], [], max(0.0, kill_at - time.monotonic()))
                visit.step()
            visit.kill()
            typed += visit.typed
            seq = visit.seq
            if visit.confirmed is not None:
                confirmed = visit.confirmed
            with open(os.path.join(folder, "Wall.0"), "rb") as f:
                wall = f.read()
            problems += ["after kill %d: %s" % (kill + 1, p) for p in check_wall(wall, typed, confirmed)]
            if problems or time.monotonic() > deadline:
                break
        if confirmed is None:
            problems.append("no line was ever saved between the kills: the dialogue did not run")
        # One more door saves a line and leaves by its menu: whatever saves
        # the killed doors were in the middle of must not stay behind.
        visit = Visit(build, folder, seq)
        visit.leave_when_saved = True
        until = time.monotonic() + DEADLINE
        while visit.confirmed is None and time.monotonic() < until:
            select.select([visit.sock], [], [], 0.5)
            visit.step()
        if visit.confirmed is None:
            problems.append("the last door never saved its line")
        try:
            status = visit.proc.wait(timeout=DEADLINE)
            if status != 0:
                problems.append("the last door ended with status %d" % status)
        except subprocess.TimeoutExpired:
            visit.proc.kill()
            problems.append("the last door did not leave by its menu")
        visit.sock.close()
        leftovers = sorted(n for n in os.listdir(folder) if re.search(r"\.tmp\d", n))
        if leftovers:
            problems.append("temp files of killed saves left behind: %r" % leftovers)
        print("seed %d: %d lines typed over %d kills, last saved %r"
              % (args.seed, len(typed), args.kills, confirmed and confirmed[1]))
        if problems:
            print("FAILED:\n" + "\n".join(problems))
            print("folder kept: " + folder)
            return 1
        shutil.rmtree(folder)
        print("kill_e2e: ok")
        return 0
    except BaseException:
        print("folder kept: " + folder)
        raise


if __name__ == "__main__":
    sys.exit(main())
