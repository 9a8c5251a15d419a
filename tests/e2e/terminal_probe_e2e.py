#!/usr/bin/env python3
"""/E: the door asks the caller's terminal what it speaks. Three callers on a
pty as the door's inherited line, each with /E and nothing else to say what
his terminal is: a pyte screen decoding UTF-8, one decoding CP437 (both
answer ESC[6n as a terminal does) and a CP437 one that never answers. The
UTF-8 caller sees the same cells as the CP437 one and his UTF-8 lands on the
wall in CP437, and a character he cuts short before Enter never holds the
Enter up; nothing of the question stays on any screen; the silent terminal
is taken for CP437 after a second.

    tests/e2e/terminal_probe_e2e.py BUILD_DIR SOURCE_DIR
"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import make_folder  # noqa: E402
from door_line import (DEADLINE, STORED, TYPED, Door, Screen, cells_differing, characters, glyphwal,  # noqa: E402
                       pty_line, pyte_or_skip, run_cases)

pyte = pyte_or_skip()

PROBE_GLYPHS = ("\u00e9", "\u251c", "\u2310")        # é in UTF-8; its two bytes in CP437


class Terminal(pyte.Screen):
    """A pyte screen that answers the cursor's place when `answers`."""

    def __init__(self, answers):
        super().__init__(80, 25)
        self.answers = answers
        self.replies = []

    def write_process_input(self, data):
        if self.answers:
            self.replies.append(data)


class Caller(Screen):
    """One visit with /E on a pty; its terminal decodes UTF-8 or CP437 and
    answers the cursor's place when `answers`."""

    def __init__(self, build, folder, utf8, answers):
        super().__init__(Terminal(answers), utf8)
        line = pty_line()

        def shown(data):
            self.feed(data)
            for reply in self.screen.replies:
                line.send(reply.encode("ascii"))
            self.screen.replies.clear()

        line.on_data = shown
        self.door = Door(glyphwal(build, "/N0", "/G2", "/E"), folder, line)
        self.started = self.door.started

    def send_bytes(self, data):
        self.door.send(data)

    def finish(self, limit=DEADLINE):
        """The door's exit status; None when it had to be killed."""
        try:
            return self.door.end(limit)
        except AssertionError:
            return None


def visit(build, source, folder, utf8, answers):
    os.makedirs(folder)
    # NG: the ANSI question comes first and is written where the question
    # stood, with no clear screen between them.
    make_folder(folder, "COM1:", "PROBED CALLER", source=source, graphics="NG")
    caller = Caller(build, folder, utf8, answers)
    done = False
    try:
        caller.wait_for("Do you have ANSI? (Y/n): ")
        asked_after = time.monotonic() - caller.started
        shown = caller.dump()
        left = [g for g in PROBE_GLYPHS if g in shown]
        assert not left, "the question left %r on the screen:\n%s" % (left, shown)
        caller.send("Y")
        caller.wait_for("_\b")
        caller.send("a")
        caller.wait_for("\u2590\b")
        caller.send(TYPED + "\r")
        caller.wait_for("Signature")
        caller.wait_for("\u2590\b")
        caller.send("Tester\r")
        caller.wait_for("_\b")
        picture = caller.cells()
        if utf8:
            # The first two bytes of a three-byte character, then Enter 0.4 s
            # later: the CR ends the cut character and is the Enter.
            caller.send("a")
            caller.wait_for("\u2590\b")
            # One write, so the read that gives the door "ppqq" gives it the
            # cut bytes behind them: once the echo is here the door holds a
            # half character, and the gap starts from there. The sleep is
            # not a wait for the door but the case itself: a caller whose
            # Enter comes well after the half character, which must end it
            # and still be read as Enter rather than wait for the rest.
            caller.send_bytes(b"ppqq" + "\u2591".encode()[:2])
            caller.wait_for("ppqq")
            time.sleep(0.4)
            caller.send_bytes(b"\r")
            caller.wait_for("Signature")
            caller.wait_for("\u2590\b")
            caller.send("Tester\r")
            caller.wait_for("_\b")
        caller.send("q")
        done = True
    finally:
        status = caller.finish(DEADLINE if done else 0)
    assert status == 0, "exit status %s" % status
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()
    assert STORED in wall, "the wall holds %r" % wall
    if utf8:
        newest = wall[9 * 80 + 13:9 * 80 + 67]
        assert newest.rstrip(b" ") == b"ppqq", "the line with the cut character reads %r" % newest
    return picture, asked_after


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pictures = {}

    def case(name, utf8, answers):
        def run(folder):
            pictures[name], asked_after = visit(build, source, folder, utf8, answers)
            assert answers or asked_after >= 1.0, "the door went on after %.2f s, before its second" % asked_after
        return name, run

    def compared():
        if "UTF-8" not in pictures or "CP437" not in pictures:
            return []
        problems = []
        a, b = pictures["CP437"], pictures["UTF-8"]
        diff = cells_differing(a, b)
        if diff:
            problems.append("the UTF-8 caller's cells differ from the CP437 caller's: %r" % diff[:10])
        if TYPED not in characters(b):
            problems.append("the UTF-8 caller's line is not on his wall")
        return problems

    run_cases("terminal_probe_e2e", (case("UTF-8", True, True), case("CP437", False, True),
                                     case("silent", False, False)), compared)


if __name__ == "__main__":
    main()
