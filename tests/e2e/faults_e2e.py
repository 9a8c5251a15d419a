#!/usr/bin/env python3
"""The door under a hostile caller and a careless sysop, each case through a
real pseudo-terminal as the caller's line: what the caller's terminal shows,
what reaches standard error and the error log, the exit status, and that the
door ends by itself.

    tests/e2e/faults_e2e.py BUILD_DIR SOURCE_DIR
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import PROMPT, door_folder  # noqa: E402

THEMES = b"0 SEAFLOOR\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n"
# Nothing of an error report may reach the caller.
REPORT_WORDS = [b"Error", b"Possible", b"Where's", b"SYSOP", b"Sysop"]


class Door:
    """One door on a pty, as a Linux BBS starts a native door: the pty is its
    standard input and output, and its standard error unless given."""

    def __init__(self, build, folder, args=("/N0", "/G2"), stderr=None, prefix=(), pass_fds=()):
        self.master, self.slave = pty.openpty()
        self.proc = subprocess.Popen(list(prefix) + [os.path.join(build, "glyphwal")] + list(args), cwd=folder,
                                     stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave if stderr is None else stderr,
                                     start_new_session=True, pass_fds=pass_fds)
        self.seen = b""

    def read_for(self, seconds):
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.seen += data

    def wait_for(self, text, limit=10):
        deadline = time.monotonic() + limit
        while text not in self.seen:
            if time.monotonic() > deadline:
                raise AssertionError("the caller never saw %r" % text)
            self.read_for(0.05)

    def send(self, data):
        os.write(self.master, data)

    def end(self, limit=10):
        """The exit status, once the door has ended by itself; what it sent is in self.seen."""
        deadline = time.monotonic() + limit
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError("the door did not end within %d s" % limit)
            self.read_for(0.05)
        self.read_for(0.1)
        os.close(self.master)
        os.close(self.slave)
        return self.proc.returncode


def node_folder(source):
    folder = tempfile.mkdtemp(prefix="glyphwall-faults-")
    door_folder(folder, source, "COM1:", "HOSTILE CALLER")
    with open(os.path.join(folder, "GWT.DAT"), "wb") as f:
        f.write(THEMES)
    return folder


def report_words(seen):
    return [w.decode() for w in REPORT_WORDS if w in seen]


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def as_nobody():
    """How to run the door as a user without rights to a root-owned folder:
    root writes anywhere, so a root run drops to nobody; others are already
    kept out by the folder's mode."""
    if os.getuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if setpriv is None:
        return None
    return [setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]


def missing_drop_file(build, source):
    """The caller's pty is all three descriptors: the report is the sysop's alone."""
    folder = node_folder(source)
    try:
        os.unlink(os.path.join(folder, "DOOR.SYS"))
        door = Door(build, folder)
        status = door.end()
        problems = ["exit status %d" % status] if status else []
        problems += ["the caller saw %r" % w for w in report_words(door.seen)]
        if folder.encode() in door.seen:
            problems.append("the caller saw the door's folder")
        log = read(os.path.join(folder, "GLYPHWAL.ERR")) or b""
        if log.count(b"\r\n") != 1 or b"Where's " + folder.encode() + b"/DOOR.SYS Door file?" not in log:
            problems.append("error log: %r" % log)
        return problems
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def folder_not_writable(build, source):
    """The BBS user cannot write the door folder: only GLYPHWAL.ERR was made
    writable for him. The wall cannot be created; the error log and standard
    error (a file here) get one line naming the file, the folder and why."""
    prefix = as_nobody()
    if prefix is None:
        return None
    folder = node_folder(source)
    try:
        error_log = os.path.join(folder, "GLYPHWAL.ERR")
        open(error_log, "wb").close()
        os.chmod(error_log, 0o666)
        os.chmod(folder, 0o555)
        stderr_path = tempfile.mktemp(prefix="glyphwall-stderr-")
        with open(stderr_path, "wb") as err:
            os.chmod(stderr_path, 0o666)
            door = Door(build, folder, stderr=err, prefix=prefix)
            status = door.end()
        stderr = read(stderr_path)
        os.unlink(stderr_path)
        problems = ["exit status %d" % status] if status else []
        problems += ["the caller saw %r" % w for w in report_words(door.seen)]
        reason = b"cannot write Wall.0 in " + folder.encode() + b": Permission denied"
        log = read(error_log)
        if log.count(b"\r\n") != 1 or reason not in log:
            problems.append("error log: %r" % log)
        if stderr.count(b"\n") != 1 or reason not in stderr:
            problems.append("standard error: %r" % stderr)
        return problems
    finally:
        os.chmod(folder, 0o755)
        shutil.rmtree(folder, ignore_errors=True)


def normal_visit(build, source):
    """A visit that ends normally writes nothing on standard error."""
    folder = node_folder(source)
    try:
        with tempfile.TemporaryFile() as err:
            door = Door(build, folder, stderr=err)
            door.wait_for(PROMPT)
            door.send(b"q")
            status = door.end()
            err.seek(0)
            stderr = err.read()
        problems = ["exit status %d" % status] if status else []
        if stderr:
            problems.append("standard error: %r" % stderr)
        if os.path.exists(os.path.join(folder, "GLYPHWAL.ERR")):
            problems.append("an error log was written")
        return problems
    finally:
        shutil.rmtree(folder, ignore_errors=True)


CASES = [missing_drop_file, folder_not_writable, normal_visit]


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = False
    for case in CASES:
        try:
            problems = case(build, source)
        except AssertionError as e:
            problems = [str(e)]
        if problems is None:
            print("%s: skipped (root without setpriv)" % case.__name__)
            continue
        print("%s: %s" % (case.__name__, "; ".join(problems) if problems else "ok"))
        failed = failed or bool(problems)
    if failed:
        print("FAILED")
        return 1
    print("faults_e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
