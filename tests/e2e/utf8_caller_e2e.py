#!/usr/bin/env python3
"""A caller whose terminal speaks UTF-8 (/U) sees on his screen the same
cells, glyphs and colours as a CP437 caller, and what he types in UTF-8 lands
on the wall in CP437. Both callers sit on a pty as the door's inherited line;
their terminals are pyte screens, one decoding CP437, one UTF-8.

    tests/e2e/utf8_caller_e2e.py BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import door_folder  # noqa: E402
from door_line import (DEADLINE, STORED, TYPED, Door, Screen, cells_differing, characters, glyphwal,  # noqa: E402
                       pty_line, pyte_or_skip)

pyte = pyte_or_skip()


class Caller(Screen):
    """One visit on a pty; `utf8` picks the terminal's character set."""

    def __init__(self, build, folder, utf8):
        super().__init__(pyte.Screen(80, 25), utf8)
        options = ["/N0", "/G2"] + (["/U"] if utf8 else [])
        self.door = Door(glyphwal(build, *options), folder, pty_line(on_data=self.feed))

    def finish(self):
        return self.door.end(DEADLINE)


def visit(build, source, utf8, folder):
    os.makedirs(folder)
    door_folder(folder, source, "COM1:", "UTF CALLER" if utf8 else "CP CALLER")
    caller = Caller(build, folder, utf8)
    pictures = []
    try:
        caller.wait_for("_\b")                 # the menu's key prompt after the wall
        pictures.append(caller.cells())
        caller.send("a")
        caller.wait_for("\u2590\b")            # the line editor's cursor glyph
        caller.send(TYPED + "\r")              # the line and its Enter in one write
        caller.wait_for("Signature")
        caller.wait_for("\u2590\b")
        caller.send("Tester\r")
        caller.wait_for("_\b")                 # the wall again, with the new line
        pictures.append(caller.cells())
        caller.send("q")
    finally:
        status = caller.finish()
    assert status == 0, "exit status %s" % status
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()
    return pictures, wall


def main():
    build, source = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="glyphwall-utf8-")
    try:
        cp437_pictures, cp437_wall = visit(build, source, False, os.path.join(work, "cp437"))
        utf8_pictures, utf8_wall = visit(build, source, True, os.path.join(work, "utf8"))
        for n, (a, b) in enumerate(zip(cp437_pictures, utf8_pictures)):
            shown = characters(b)
            assert any(ord(ch) > 127 for ch in shown), "picture %d shows no CP437 glyph: %r" % (n, shown)
            diff = cells_differing(a, b)
            assert not diff, "picture %d: cells differ (row, column, CP437, UTF-8): %r" % (n, diff[:10])
        assert TYPED in characters(utf8_pictures[1]), "the new line is not on the wall"
        assert STORED in utf8_wall, "the wall holds %r" % utf8_wall
        assert utf8_wall.replace(b"UTF CALLER", b"") == cp437_wall.replace(b"CP CALLER", b""), \
            "the two walls differ"
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("utf8_caller_e2e: ok")


if __name__ == "__main__":
    main()
