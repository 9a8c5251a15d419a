#!/usr/bin/env python3
"""SIGHUP and SIGTERM end the door cleanly wherever they land: at the menu,
in the line editor, and in the middle of a long art file. For a local visit
(the sysop's terminal, a tmux pane) the terminal is cooked again afterwards;
for a remote caller on a pty his line's settings are as they were before.
Either way the status is 0 within a second of the signal.

    tests/e2e/signals_e2e.py BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import GLYPH, PROMPT, door_folder_with_wall  # noqa: E402
from door_line import DEADLINE, Door, glyphwal, pty_line, wait_until  # noqa: E402

ART_BYTES = 2 * 1024 * 1024
ART_MARK = "ART STARTS HERE"
EXIT_LIMIT = 1.0


def big_art(folder):
    """The theme's art as a long stream of colour changes."""
    chunk = "".join("\x1b[%d;%dm%c" % (i % 2, 30 + i % 8, 65 + i % 26) for i in range(64))
    body = ART_MARK + "\r\n" + chunk * (ART_BYTES // len(chunk))
    with open(os.path.join(folder, "GLYPHWAL.ANS"), "wb") as f:
        f.write(body.encode())


class Remote:
    """A caller on a pty as the door's inherited line; the pty's settings
    are read before the door starts and after it has gone."""

    def __init__(self, build, folder):
        line = pty_line()
        self.before = termios.tcgetattr(line.door_end)
        self.door = Door(glyphwal(build, "/N0", "/G2"), folder, line, keep_door_end=True)
        self.proc = self.door.proc

    def wait_for(self, text):
        self.door.wait_past(text)

    def send(self, data):
        self.door.send(data)

    def finish(self):
        after = termios.tcgetattr(self.door.line.door_end)
        self.door.line.close()
        return [] if after == self.before else ["the caller's line was left with other settings"]


class Local:
    """A local visit in a tmux pane: the sysop's terminal."""

    def __init__(self, build, folder, sock):
        self.folder, self.tmux = folder, ["tmux", "-L", sock, "-f", "/dev/null"]
        door = os.path.join(build, "glyphwal")
        script = ("sh -c 'echo $$ > door.pid; exec %s /N0 /G2'; echo $? > status; stty -a > stty; sleep 30"
                  % door)
        subprocess.run(self.tmux + ["new-session", "-d", "-s", "door", "-x", "80", "-y", "25", "-c", folder,
                                    script], check=True)
        pid_file = os.path.join(folder, "door.pid")
        wait_until(lambda: os.path.exists(pid_file) and open(pid_file).read().strip(), "the door's pid")
        self.pid = int(open(pid_file).read())

    def screen(self):
        return subprocess.run(self.tmux + ["capture-pane", "-p", "-t", "door"], capture_output=True,
                              text=True).stdout

    def wait_for(self, text, limit=DEADLINE):
        wait_until(lambda: text in self.screen(), "the screen showing %r" % text, limit)

    def send(self, keys):
        subprocess.run(self.tmux + ["send-keys", "-t", "door", "-l", keys], check=True)

    def finish(self):
        stty = os.path.join(self.folder, "stty")
        try:
            wait_until(lambda: os.path.exists(stty) and os.path.getsize(stty), "stty -a in the pane")
        finally:
            subprocess.run(self.tmux + ["kill-server"], capture_output=True)
        flags = open(stty).read().split()
        return [] if "icanon" in flags and "echo" in flags else ["the sysop's terminal was left raw"]


# Where the signal lands, for each kind of visit: what to do and wait for.
PLACES = {
    "menu": {"remote": lambda v: v.wait_for(PROMPT), "local": lambda v: v.wait_for("Mins:")},
    "editor": {"remote": lambda v: (v.wait_for(PROMPT), v.send(b"a"), v.wait_for(GLYPH)),
               "local": lambda v: (v.wait_for("Mins:"), v.send("a"), v.wait_for("You say:"))},
    # The remote caller reads nothing after the first bytes of art: the door
    # is stuck writing when the signal comes. The sysop's screen takes a whole
    # art file in one refresh, so a local visit is never caught in the middle.
    "output": {"remote": lambda v: v.wait_for(ART_MARK.encode())},
}


def run_case(build, source, kind, place, signum, sock):
    folder = tempfile.mkdtemp(prefix="glyphwall-signal-")
    try:
        door_folder_with_wall(folder, source, "COM0:" if kind == "local" else "COM1:")
        if place == "output":
            big_art(folder)
        visit = Local(build, folder, sock) if kind == "local" else Remote(build, folder)
        problems = []
        pid = visit.pid if kind == "local" else visit.proc.pid
        try:
            PLACES[place][kind](visit)
            os.kill(pid, signum)
            sent = time.monotonic()
            if kind == "local":
                status_file = os.path.join(folder, "status")
                wait_until(lambda: os.path.exists(status_file) and os.path.getsize(status_file),
                           "the door's exit")
                took = time.monotonic() - sent
                status = int(open(status_file).read())
            else:
                try:
                    status = visit.proc.wait(timeout=DEADLINE)
                except subprocess.TimeoutExpired:
                    visit.proc.kill()
                    raise AssertionError("the door did not end")
                took = time.monotonic() - sent
            if status != 0:
                problems.append("exit status %d" % status)
            if took > EXIT_LIMIT:
                problems.append("ended %.2f s after the signal" % took)
        finally:
            problems += visit.finish()
        return problems
    except AssertionError as e:
        return [str(e)]
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = False
    case = 0
    for kind in ("local", "remote"):
        if kind == "local" and shutil.which("tmux") is None:
            print("no tmux: local visits skipped")
            continue
        for place in (p for p in PLACES if kind in PLACES[p]):
            for signum in (signal.SIGHUP, signal.SIGTERM):
                name = "%s %s %s" % (kind, place, signal.Signals(signum).name)
                # A server of its own for each case: a killed server may still
                # hold its socket while the next one starts.
                case += 1
                problems = run_case(build, source, kind, place, signum,
                                    "gw-signals-%d-%d" % (os.getpid(), case))
                print("%s: %s" % (name, "; ".join(problems) if problems else "ok"))
                failed = failed or bool(problems)
    if failed:
        print("FAILED")
        return 1
    print("signals_e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
