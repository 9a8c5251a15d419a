"""A real program on a real caller's line, for the end-to-end scripts and the
benchmarks: the line (a pty, or a socket pair as a BBS hands a native door its
caller), the program started on it, and waits that always have a deadline.

    from door_line import Door, pty_line, socket_pair_line, glyphwal, wait_until
    door = Door(glyphwal(build, "/N0", "/G2"), folder, pty_line())
    door.wait_for(PROMPT)
    door.send(b"q")
    status = door.end()

tcp_line() is a telnet line: a TCP connection over the loopback.

run_cases() is the frame of a script of several cases: a folder for each,
the failures gathered, the verdict printed.

For a caller whose screen is a terminal emulator (pyte): pyte_or_skip() and
Screen, with TYPED, a line of the caller's that has a CP437 glyph for every
character, and STORED, what the wall must hold of it.

A new kind of line is a function that returns a Line: the caller's end, read
and written here, and the door's end, handed to the program as its standard
input and output.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

# Seconds any one awaited thing may take. Generous on purpose: the whole
# suite runs at once, and again under sanitizers, on a machine others load,
# and every wait returns the moment it sees what it waits for, so only a
# failing run ever waits this long.
DEADLINE = 60.0
ON_LINE = object()  # stderr=ON_LINE: the program's standard error is the line too
TYPED = "Gr\u00fc\u00dfe an die Wand \u2591\u2588"   # every character has a CP437 glyph
STORED = TYPED.encode("cp437")                       # what the wall must hold of it


def wait_until(check, what, limit=DEADLINE, step=0.02):
    """check()'s first true value, asked every `step` seconds; AssertionError
    naming `what` when none came within `limit` seconds."""
    deadline = time.monotonic() + limit
    while True:
        got = check()
        if got:
            return got
        if time.monotonic() > deadline:
            raise AssertionError("never happened within %g s: %s" % (limit, what))
        time.sleep(step)


def _found(what, seen):
    return what.search(seen) if isinstance(what, re.Pattern) else what in seen


class Line:
    """The caller's end of a line: what came is in `seen` (kept until clear()
    or wait_past()), `last` is when it came, `closed` once the other end is
    gone. `on_data`, when given, gets every chunk as it comes (a terminal
    emulator fed with it, say)."""

    def __init__(self, fd, door_end, on_data=None):
        self.fd, self.door_end, self.on_data = fd, door_end, on_data
        self.seen = b""
        self.last = time.monotonic()
        self.closed = False

    def read(self, timeout):
        """One read of what is there within `timeout` seconds; False when nothing came."""
        if self.closed:
            return False
        if not select.select([self.fd], [], [], max(timeout, 0.0))[0]:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:          # a pty whose other side is gone reads as EIO
            data = b""
        if not data:
            self.closed = True
            return False
        self.seen += data
        self.last = time.monotonic()
        if self.on_data:
            self.on_data(data)
        return True

    def read_for(self, seconds):
        """Everything that comes within `seconds`."""
        end = time.monotonic() + seconds
        while not self.closed:
            left = end - time.monotonic()
            if left <= 0:
                return
            self.read(left)

    def wait_for(self, *what, limit=DEADLINE, why=None):
        """Until every byte string (or compiled pattern) of `what` is in
        `seen`; returns when the last bytes came. AssertionError on the
        deadline or a closed line."""
        deadline = time.monotonic() + limit
        while not all(_found(w, self.seen) for w in what):
            left = deadline - time.monotonic()
            if self.closed or left <= 0:
                raise AssertionError("%s never came (%s awaited; the line %s)"
                                     % (why or "the caller's screen", ", ".join(repr(w) for w in what),
                                        "closed" if self.closed else "stayed open"))
            self.read(min(left, 0.05))
        return self.last

    def wait_past(self, text, limit=DEADLINE):
        """wait_for(text), then forgets everything up to its end: the next
        wait sees only what came after it."""
        self.wait_for(text, limit=limit)
        self.seen = self.seen[self.seen.index(text) + len(text):]

    def wait_quiet(self, quiet, limit=DEADLINE):
        """Until nothing has come for `quiet` seconds; returns when the last bytes came."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and not self.closed:
            if not self.read(quiet):
                return self.last
        raise AssertionError("the output never went quiet")

    def send(self, data):
        while data:
            data = data[os.write(self.fd, data):]

    def clear(self):
        self.seen = b""

    def release_door_end(self):
        """Closes the door's end here, so that the line reads as closed once
        the program has gone."""
        if self.door_end is not None:
            os.close(self.door_end)
            self.door_end = None

    def close(self):
        self.release_door_end()
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None


def set_window_size(fd, rows, columns):
    """The window size of the pty that `fd` is an end of, as a terminal sets it."""
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def pty_line(rows=None, columns=None, raw=False, on_data=None):
    """A pseudo-terminal: the door's end is the slave, as the terminal a BBS
    gives a native door. rows and columns set its window size; raw passes
    bytes through unchanged (no CR LF conversion, no echo) from the start."""
    master, slave = pty.openpty()
    if rows:
        set_window_size(slave, rows, columns)
    if raw:
        attrs = termios.tcgetattr(slave)
        attrs[1] &= ~termios.OPOST
        attrs[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG)
        termios.tcsetattr(slave, termios.TCSANOW, attrs)
    return Line(master, slave, on_data)


def socket_pair_line(on_data=None):
    """A Unix socket pair: plain bytes both ways, as a BBS that hands a door a
    socket on its standard input and output."""
    ours, theirs = socket.socketpair()
    return Line(ours.detach(), theirs.detach(), on_data)


def tcp_line(on_data=None):
    """A TCP connection over the loopback: the line of a BBS that hands a
    door its telnet caller's socket, on which the door speaks telnet."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        ours = socket.create_connection(listener.getsockname(), timeout=DEADLINE)
        theirs, _ = listener.accept()
    finally:
        listener.close()
    ours.setblocking(True)
    return Line(ours.detach(), theirs.detach(), on_data)


def glyphwal(build, *options):
    return [os.path.join(build, "glyphwal"), *options]


class Door:
    """A program with `line`'s door end as its standard input and output, in
    a session of its own. stderr: a file, subprocess.DEVNULL (the default) or
    ON_LINE. controlling: the line becomes the program's controlling
    terminal (a pty only). keep_door_end: the door's end stays open here too
    (to read its terminal settings afterwards; the line then never reads as
    closed). popen: how to start it (a benchmark keeps track of its children)."""

    def __init__(self, argv, folder, line, stderr=subprocess.DEVNULL, prefix=(), pass_fds=(), env=None,
                 controlling=False, keep_door_end=False, popen=subprocess.Popen):
        self.line = line
        self.started = time.monotonic()

        def take_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = popen(list(prefix) + list(argv), cwd=folder, stdin=line.door_end, stdout=line.door_end,
                          stderr=line.door_end if stderr is ON_LINE else stderr, start_new_session=True,
                          pass_fds=pass_fds, env=env, preexec_fn=take_terminal if controlling else None)
        if not keep_door_end:
            line.release_door_end()

    @property
    def seen(self):
        return self.line.seen

    def send(self, data):
        self.line.send(data)

    def wait_for(self, *what, limit=DEADLINE, why=None):
        return self.line.wait_for(*what, limit=limit, why=why)

    def wait_past(self, text, limit=DEADLINE):
        self.line.wait_past(text, limit)

    def end(self, limit=DEADLINE, before_close=None):
        """The exit status, once the program has ended by itself, reading what
        it sends meanwhile; the line is closed afterwards (before_close() runs
        just before). AssertionError, its session killed, when it did not end
        within `limit` seconds."""
        deadline = time.monotonic() + limit
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                self.kill_session()
                raise AssertionError("the door did not end within %g s" % limit)
            self.line.read_for(0.05)
            if self.line.closed:
                time.sleep(0.01)
        self.line.read_for(0.1)
        if before_close:
            before_close()
        self.line.close()
        return self.proc.returncode

    def kill_session(self):
        """SIGKILL to everything started in the program's session (a stopped
        one too), then the line is closed."""
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                if int(fields[3]) == self.proc.pid:
                    os.kill(int(pid), signal.SIGKILL)
            except (OSError, IndexError, ValueError):
                continue
        self.proc.wait()
        self.line.close()


def pyte_or_skip():
    """The pyte module; without it the script ends as skipped (status 77)."""
    try:
        import pyte
    except ImportError:
        print("SKIPPED: python3-pyte is not installed")
        sys.exit(77)
    return pyte


class Screen:
    """A caller's terminal: `screen` (a pyte screen of 80 x 25) decoding
    UTF-8 or CP437 what feed() gets from the line. `door` is the Door or Line
    it waits on and types into, set once the program is started."""

    def __init__(self, screen, utf8):
        pyte = pyte_or_skip()
        self.screen, self.utf8, self.door = screen, utf8, None
        stream = pyte.ByteStream(screen) if utf8 else pyte.Stream(screen)
        self.feed = stream.feed if utf8 else lambda data: stream.feed(data.decode("cp437"))

    def encode(self, text):
        return text.encode("utf-8" if self.utf8 else "cp437")

    def wait_for(self, text, limit=DEADLINE):
        """Until the door has sent `text` (in the terminal's encoding) since the last wait."""
        try:
            self.door.wait_past(self.encode(text), limit=limit)
        except AssertionError as e:
            raise AssertionError("%s; the screen:\n%s" % (e, self.dump()))

    def send(self, text):
        self.door.send(self.encode(text))

    def dump(self):
        return "\n".join(line.rstrip() for line in self.screen.display)

    def cells(self):
        """Every cell as the caller sees it: character, colours, bold."""
        return [[(c.data, c.fg, c.bg, c.bold) for c in (self.screen.buffer[y][x] for x in range(self.screen.columns))]
                for y in range(self.screen.lines)]


def cells_differing(a, b):
    """Where two pictures of Screen.cells() differ: (row, column, a's cell, b's cell), 1-based."""
    return [(y + 1, x + 1, a[y][x], b[y][x]) for y in range(len(a)) for x in range(len(a[y])) if a[y][x] != b[y][x]]


def characters(picture):
    """The characters of a picture of Screen.cells(), row after row."""
    return "".join(c[0] for row in picture for c in row)


def run_cases(script, cases, afterwards=None):
    """Runs each (name, run) of `cases` as run(folder), the folder a name of
    its own (not yet made) in a work folder removed at the end; an
    AssertionError is that case's problem, and the others still run. Then
    `afterwards()` may add problems of its own, comparing what the cases saw.
    Prints the problems and exits 1, or prints that `script` is ok."""
    work = tempfile.mkdtemp(prefix="glyphwall-%s-" % script)
    problems = []
    try:
        for name, run in cases:
            try:
                run(os.path.join(work, "".join(c for c in name if c.isalnum())))
            except AssertionError as e:
                problems.append("%s: %s" % (name, e))
        if afterwards:
            problems += afterwards()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print("%s: ok" % script)
