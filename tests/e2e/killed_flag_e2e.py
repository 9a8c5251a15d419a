#!/usr/bin/env python3
"""A door killed (SIGKILL) while it holds its point's .bsy flag does not
freeze the shared wall's mail.

The door's pick-up is held at the wall's lock, which the test holds, so the
door is caught with the flag in the tosser's outbound; the flag names the
door's process and its start. Killed there, it leaves the flag and the packet behind. The
next pick-up (`./gwadmin pickup`, as cron runs it) takes the flag over with
one note in GLYPHWAL.ERR, takes the packet's line onto the wall and leaves
nothing behind; the visit after it finds the outbound empty and writes no
note.

    tests/e2e/killed_flag_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import argparse
import fcntl
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import Caller, door_folder  # noqa: E402
from door_line import DEADLINE, wait_until  # noqa: E402
import ftn_packet  # noqa: E402
from ftn_e2e import wall_records  # noqa: E402

DOOR, UPLINK, PEER = (99, 99, 1, 1), (99, 99, 1, 0), (99, 99, 3, 0)
PASSWORD = "doorpw"
LIMIT = DEADLINE  # seconds any one awaited thing may take


class Leaves(Caller):
    """A caller who leaves at the first menu."""

    def at_menu(self):
        return True

    def run_to_end(self, limit):
        """True once the door has closed the line, False when `limit` seconds
        passed first."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            select.select([self.sock], [], [], 0.2)
            if not self.feed():
                return True
            self.answer()
        return False


def start_mark(pid):
    """The process's start in clock ticks since boot, as /proc tells it."""
    with open("/proc/%d/stat" % pid, "rb") as f:
        return f.read().rsplit(b")", 1)[1].split()[19]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def scenario(build, source, root):
    problems = []

    def check(ok, what):
        if not ok:
            problems.append(what)

    folder = os.path.join(root, "door")
    inbound, outbound = os.path.join(root, "ftn", "in"), os.path.join(root, "ftn", "out")
    point = os.path.join(outbound, "00630001.pnt")
    for path in (folder, inbound, os.path.join(outbound, "packets"), point):
        os.makedirs(path)
    door_folder(folder, source, "COM1:", "KILLED CALLER")
    os.symlink(os.path.join(build, "gwadmin"), os.path.join(folder, "gwadmin"))
    with open(os.path.join(folder, "GLYPHWAL.FTN"), "w") as f:
        f.write("address = 99:99/1.1\nuplink = 99:99/1\npassword = %s\ninbound = %s\noutbound = %s\n"
                "bbs = Alpha BBS\narea.0 = GLYPHWALL\n" % (PASSWORD, inbound, outbound))
    # What the tosser queued for the door: a line of another board.
    now = time.time()
    packet = os.path.join(outbound, "packets", "3c0e0100.pkt")
    with open(packet, "wb") as f:
        f.write(ftn_packet.packet(UPLINK, DOOR, PASSWORD, [
            ftn_packet.wall_line(PEER, UPLINK, 0x0000ABCD, "Cy", "a line that waited for a killed door", now - 60,
                                 "Peer BBS")], now))
    with open(os.path.join(point, "00000001.flo"), "w") as f:
        f.write("^%s\n" % packet)
    flag = os.path.join(point, "00000001.bsy")
    errors = os.path.join(folder, "GLYPHWAL.ERR")

    # The wall's lock held, the door's pick-up waits at it with the flag held.
    with open(os.path.join(folder, "Wall.0.LCK"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        door = Leaves(build, folder)
        try:
            wait_until(lambda: os.path.exists(flag), "the door's .bsy in its point's folder", LIMIT)
            held = read(flag)
            check(held == b"%d %s\n" % (door.proc.pid, start_mark(door.proc.pid)),
                  "the flag holds %r, not the door's process id %d and its start" % (held, door.proc.pid))
            door.proc.send_signal(signal.SIGKILL)
            door.proc.wait(timeout=LIMIT)
        finally:
            if door.proc.poll() is None:
                door.proc.kill()
                door.proc.wait()
            door.sock.close()
    check(os.path.exists(flag) and os.path.exists(packet), "the killed door left no flag or no packet behind")
    check(not os.path.exists(errors) or b"took over" not in read(errors), "a note of a take-over before one")

    done = subprocess.run(["./gwadmin", "pickup"], cwd=folder, capture_output=True, timeout=3 * LIMIT)
    check(done.returncode == 0 and done.stdout == b"took 1 packet\n",
          "./gwadmin pickup: status %d, out %r, err %r" % (done.returncode, done.stdout, done.stderr))
    check(b"gwadmin: the pick-up wrote 1 line to GLYPHWAL.ERR" in done.stderr, "stderr: %r" % done.stderr)
    notes = read(errors).decode("latin-1") if os.path.exists(errors) else ""
    took_over = "took over %s from process %d, which no longer runs" % (flag, door.proc.pid)
    check(notes.count(took_over) == 1, "GLYPHWAL.ERR should note the take-over once: %r" % notes)
    check((b"Cy", b"a line that waited for a killed door") in wall_records(folder),
          "the waiting line is not on the wall: %r" % wall_records(folder))
    left = sorted(os.listdir(point)) + sorted(os.listdir(os.path.join(outbound, "packets")))
    check(left == [], "the pick-up left %r in the outbound" % left)

    # The next visit has nothing to take over, nothing to wait for, and says nothing.
    visit = Leaves(build, folder)
    try:
        status = visit.proc.wait(timeout=LIMIT) if visit.run_to_end(LIMIT) else None
    finally:
        if visit.proc.poll() is None:
            visit.proc.kill()
            visit.proc.wait()
        visit.sock.close()
    check(status == 0, "the next visit ended with %r" % status)
    check(read(errors).decode("latin-1") == notes, "the next visit wrote to GLYPHWAL.ERR: %r" % read(errors))
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("source")
    ap.add_argument("--keep", action="store_true", help="keep the folder, to read what is left")
    args = ap.parse_args()
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda n, _: sys.exit(128 + n))
    root = tempfile.mkdtemp(prefix="glyphwall-killed-flag-")
    problems = []
    try:
        problems = scenario(os.path.abspath(args.build), os.path.abspath(args.source), root)
    except (AssertionError, subprocess.TimeoutExpired) as e:
        problems.append(str(e))
    finally:
        if args.keep:
            print("folder kept: " + root)
        else:
            shutil.rmtree(root, ignore_errors=True)
    if problems:
        print("\n".join(["FAILED:"] + problems))
        return 1
    print("killed_flag_e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
