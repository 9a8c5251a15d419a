#!/usr/bin/env python3
"""A BBS in "socket" mode, as Synchronet's is: a small BBS of this test's own
on 127.0.0.1 takes a real telnet client (Debian's inetutils-telnet, on a pty
whose screen pyte decodes), negotiates as a BBS does (WILL ECHO, WILL SGA,
DO NAWS), writes DOOR32.SYS with 2 and the socket's descriptor on its lines 1
and 2, and starts the door with the socket inherited and standard input and
output on /dev/null. The caller sees the wall, 0xFF bytes of the art as
CP437's glyph, adds a line with 0xFF characters in it (IAC IAC on the line),
and the wall and the log hold exactly what he typed though his window size
changed and he sent a command and a Synch (urgent data) in the middle of it; his hang-up ends the door at once. The
same with /H<n> on the command line, with a handle that is not open (the
visit then runs on a live standard input and output when the drop file named
it) or a socket no caller is on, a start that fails told on the caller's
socket, the door on /dev/null alone, and Synchronet's socket, which carries
plain bytes.

    tests/e2e/socket_mode_e2e.py BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import termios
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
from door_folder import copy_themes  # noqa: E402
from door_line import (DEADLINE as LIMIT, ON_LINE, Door, Screen, glyphwal, pty_line, pyte_or_skip,  # noqa: E402
                       run_cases, set_window_size, socket_pair_line, tcp_line, wait_until)

pyte = pyte_or_skip()

TELNET = shutil.which("inetutils-telnet")
if not TELNET:
    print("SKIPPED: inetutils-telnet is not installed")
    sys.exit(77)

HANG_UP_LIMIT = 1.5  # "at once": the door is gone this soon after the caller
IAC, WILL, DO, SB, SE = 255, 251, 253, 250, 240
ECHO, SGA, NAWS = 1, 3, 31
ART = b"\x1b[0m\x1b[2J\x1b[1;1H\xdb\xff\xdb\xff\xff\xdbFF-ART"  # 0xFF: CP437's no-break space
ART_ROW = "\u2588\u00a0\u2588\u00a0\u00a0\u2588FF-ART"
# Two 0xFF characters (CP437's no-break space), one on each side of the
# commands: the client sends each as IAC IAC.
TYPED = "Hello\u00a0wall, from\u00a0telnet"
STORED = TYPED.encode("cp437")
ALIAS = "Sparky"


class Caller(Screen):
    """inetutils-telnet on a pty of 80 x 25, its screen decoded by pyte as CP437."""

    def __init__(self, port):
        super().__init__(pyte.Screen(80, 25), utf8=False)
        line = pty_line(25, 80, on_data=self.feed)
        self.client = self.door = Door([TELNET, "-8", "127.0.0.1", str(port)], None, line, stderr=ON_LINE)
        self.proc = self.client.proc
        self.master = line.fd

    def types(self, text):
        self.send(text)

    def resize(self, rows, columns):
        """The caller makes his window another size: the client reports it (NAWS)."""
        set_window_size(self.master, rows, columns)
        os.kill(self.proc.pid, signal.SIGWINCH)

    def raw(self):
        return not termios.tcgetattr(self.master)[3] & termios.ICANON

    def command(self, line):
        """The client's escape (^]), one of its own commands, and back to the
        session: keys typed before the client has its terminal raw again
        would be read as a line of the pty's."""
        self.types("\x1d")
        self.wait_for("telnet>")
        wait_until(lambda: not self.raw(), "the client reading a command", step=0.005)
        self.types(line + "\r")
        wait_until(self.raw, "the client back in the session", step=0.005)

    def row(self, n):
        return self.screen.display[n - 1].rstrip()

    def hang_up(self):
        self.proc.kill()
        self.proc.wait()

    def close(self):
        if self.proc.poll() is None:
            self.hang_up()
        self.client.line.close()


class Bbs:
    """Listens on 127.0.0.1; for each caller, negotiates and hands the socket on."""

    def __init__(self):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.port = self.listener.getsockname()[1]

    def answer(self):
        self.listener.settimeout(LIMIT)
        conn, _ = self.listener.accept()
        conn.sendall(bytes([IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, NAWS]))
        return conn


def write_folder(folder, source, kind, handle, bbs="Socket BBS"):
    os.makedirs(folder, exist_ok=True)
    copy_themes(folder, source)
    with open(os.path.join(folder, "GWT.DAT"), "ab") as f:
        f.write(b"4 FFART\r\n")
    shutil.copy(os.path.join(folder, "GLYPHWAL.POS"), os.path.join(folder, "FFART.POS"))
    with open(os.path.join(folder, "FFART.ANS"), "wb") as f:
        f.write(ART)
    drop = os.path.join(folder, "DOOR32.SYS")
    # The DOOR32 preset of install: alias on 7, node on 11, minutes on 9, emulation on 10.
    link = [drop, "07 01 25", "11 01 03", "09 01 06", "10 01 01 1", "03 01 07", "N81", "0", "2", "1", "1"]
    with open(os.path.join(folder, "LINKTO.BBS"), "w") as f:
        f.write("".join(line + "\r\n" for line in link))
    lines = [str(kind), str(handle), "38400", bbs, "12", "John Smith", ALIAS, "50", "45", "1", "1"]
    with open(drop, "w") as f:
        f.write("".join(line + "\r\n" for line in lines))


def start_door(build, folder, options, pass_fds=()):
    return subprocess.Popen([os.path.join(build, "glyphwal"), "/N0", "/G4", "/R", *options], cwd=folder,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            pass_fds=pass_fds, start_new_session=True)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return b""


def visit(build, source, folder, by_option):
    """One caller on the BBS's socket, named by DOOR32.SYS or by /H<n>."""
    bbs = Bbs()
    caller = Caller(bbs.port)
    conn = bbs.answer()
    fd = conn.fileno()
    if by_option:
        write_folder(folder, source, 0, -1)   # the drop file says stdio; %H says otherwise
        door = start_door(build, folder, ["/H%d" % fd], pass_fds=(fd,))
    else:
        write_folder(folder, source, 2, fd)
        door = start_door(build, folder, [], pass_fds=(fd,))
    try:
        caller.wait_for("_\b")                      # the menu's key prompt, below the wall
        assert caller.row(1) == ART_ROW, "the art's row reads %r" % caller.row(1)
        caller.types("a")
        caller.wait_for("\u2590\b")                 # the line editor's cursor glyph
        half = len(TYPED) // 2
        caller.types(TYPED[:half])
        caller.wait_for(TYPED[:half])
        caller.resize(30, 100)                      # a window-size report in the middle of the line
        caller.command("send ayt")                  # and a command of the client's
        caller.command("send synch")                # and its Synch, IAC DM as urgent data
        caller.types(TYPED[half:])
        caller.wait_for(TYPED[half:])
        caller.types("\r")
        caller.wait_for("_\b")                      # the wall again, with the new line
        shown = caller.dump()
        assert TYPED in shown and ALIAS in shown, "the new line is not on the wall:\n" + shown
        wall = read(os.path.join(folder, "Wall.0"))
        newest = wall[9 * 80:10 * 80]
        assert newest[13:67].rstrip(b" ") == STORED, "the wall's newest record is %r" % newest
        log = read(os.path.join(folder, "GLYPHWAL.LOG"))
        assert STORED in log and log.count(bytes([IAC])) == STORED.count(bytes([IAC])), "the log holds %r" % log
        # He hangs up at the menu: the door ends at once.
        caller.hang_up()
        gone = time.monotonic()
        door.wait(timeout=LIMIT)
        took = time.monotonic() - gone
        assert took < HANG_UP_LIMIT, "the door ended %.2f s after the hang-up" % took
        assert door.returncode == 0, "exit status %s" % door.returncode
        assert not read(os.path.join(folder, "GLYPHWAL.ERR")), read(os.path.join(folder, "GLYPHWAL.ERR"))
    finally:
        if door.poll() is None:
            os.killpg(door.pid, signal.SIGKILL)
            door.wait()
        caller.close()
        conn.close()
        bbs.listener.close()


def handle_not_open(build, source, folder):
    """A handle the door does not have. Named by the sysop's /H, or by a
    DOOR32.SYS while standard input is /dev/null, it is an error the log names.
    Named by a DOOR32.SYS while the caller is on standard input and output (a
    pty, a socket pair), the visit runs there and the log notes it once; the
    sysop's /H stays strict there too. Handles 3 and 4 hold the door's own
    stop-signal pipe by the time it looks: not handed over all the same."""
    for how, line, options, kind, handle in (("/H on /dev/null", None, ["/H77"], 0, 77),
                                             ("DOOR32.SYS on /dev/null", None, [], 2, 77),
                                             ("/H on a pty", pty_line, ["/H77"], 0, 77),
                                             ("DOOR32.SYS on a pty", pty_line, [], 2, 77),
                                             ("DOOR32.SYS on a socket pair", socket_pair_line, [], 2, 77),
                                             ("DOOR32.SYS handle 3 on a pty", pty_line, [], 2, 3),
                                             ("DOOR32.SYS handle 4 on a pty", pty_line, [], 2, 4),
                                             ("/H3 on a pty", pty_line, ["/H3"], 0, 3)):
        shutil.rmtree(folder, ignore_errors=True)
        write_folder(folder, source, kind, handle if kind else -1)
        err = os.path.join(folder, "GLYPHWAL.ERR")
        if line is None:
            door = start_door(build, folder, options)
            door.wait(timeout=LIMIT)
            assert door.returncode == 0, "%s: exit status %s" % (how, door.returncode)
            log = read(err)
            assert b"handle %d is not open" % handle in log, "%s: GLYPHWAL.ERR: %r" % (how, log)
            continue
        caller = Door(glyphwal(build, "/N0", "/G4", "/R", *options), folder, line())
        try:
            if options:
                assert caller.end() == 0, how
                log = read(err)
                assert b"handle %d is not open" % handle in log and b"/H%d" % handle in log, \
                    "%s: GLYPHWAL.ERR: %r" % (how, log)
                assert b"_\b" not in caller.seen, "%s: a visit ran: %r" % (how, caller.seen)
                continue
            caller.wait_for(b"_\b", why="%s: the menu" % how)
            caller.send(b"q")
            assert caller.end() == 0, how
            log = read(err)
            assert log.count(b"\n") == 1 and b"handle %d (DOOR32.SYS line 2)" % handle in log \
                and b"standard input and output" in log, "%s: GLYPHWAL.ERR: %r" % (how, log)
        finally:
            if caller.proc.poll() is None:
                caller.kill_session()


def synchronet(build, source, folder):
    """Synchronet's socket doors get a TCP socket on the loopback that carries
    the caller's bytes already out of telnet, and it doubles the door's 0xFF
    itself. The door knows it from DOOR32.SYS line 4, or from the /T0 of the
    guide's command line with /H<n>. A 0xFF typed there is a character like any
    other, and the art's 0xFF goes out once."""
    for how, kind, bbs, options in (("DOOR32.SYS line 4", 2, "Synchronet BBS for Linux Version 3.20", []),
                                    ("/H<n> /T0", 0, "Socket BBS", ["/H%d", "/T0"])):
        shutil.rmtree(folder, ignore_errors=True)
        line = tcp_line()
        fd = line.door_end
        write_folder(folder, source, kind, fd if kind else -1, bbs=bbs)
        door = start_door(build, folder, [o.replace("%d", str(fd)) for o in options], pass_fds=(fd,))
        line.release_door_end()
        try:
            line.wait_for(b"_\b", why="%s: the menu" % how)
            assert ART[-12:] in line.seen, "%s: the art came as %r" % (how, line.seen[:200])
            line.send(b"a")
            line.wait_for(b"\xde\b", why="%s: the line editor" % how)
            line.clear()
            line.send(b"x\xffyz, the door's own 0xFF\r")
            line.wait_for(b"_\b", why="%s: the wall again" % how)
            assert b"x\xffyz" in line.seen and b"x\xff\xffyz" not in line.seen, "%s: the caller saw %r" % (how, line.seen)
            newest = read(os.path.join(folder, "Wall.0"))[9 * 80:10 * 80]
            assert newest[13:67].rstrip(b" ") == b"x\xffyz, the door's own 0xFF", "%s: the newest record is %r" % (how, newest)
            line.send(b"q")
            door.wait(timeout=LIMIT)
            assert door.returncode == 0, "%s: exit status %s" % (how, door.returncode)
            err = read(os.path.join(folder, "GLYPHWAL.ERR"))
            assert not err, "%s: %r" % (how, err)
        finally:
            if door.poll() is None:
                os.killpg(door.pid, signal.SIGKILL)
                door.wait()
            line.close()


def handle_no_caller(build, source, folder):
    """/H of a socket no caller is on (the BBS's listener, a UDP socket): the
    error log says which handle and what it is."""
    bbs = Bbs()
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        for sock, what in ((bbs.listener, b"a listening socket"), (udp, b"a datagram socket")):
            shutil.rmtree(folder, ignore_errors=True)
            write_folder(folder, source, 0, -1)
            fd = sock.fileno()
            door = start_door(build, folder, ["/H%d" % fd], pass_fds=(fd,))
            door.wait(timeout=LIMIT)
            assert door.returncode == 0, "exit status %s" % door.returncode
            log = read(os.path.join(folder, "GLYPHWAL.ERR"))
            assert b"handle %d is %s" % (fd, what) in log, "GLYPHWAL.ERR: %r" % log
    finally:
        udp.close()
        bbs.listener.close()


def cannot_start(build, source, folder):
    """A start that fails before the line is open (the drop file missing, or a
    DOOR32.SYS cut short before its alias) tells the caller on his socket,
    named by /H or by the DOOR32.SYS, not the door's /dev/null."""
    notice = b"Glyphwall cannot start now; the sysop's GLYPHWAL.ERR says why.\r\n"
    for how in ("/H, no drop file", "DOOR32.SYS cut short"):
        shutil.rmtree(folder, ignore_errors=True)
        write_folder(folder, source, 0, -1)
        bbs = Bbs()
        caller = socket.create_connection(("127.0.0.1", bbs.port), timeout=LIMIT)
        conn = bbs.answer()
        fd = conn.fileno()
        drop = os.path.join(folder, "DOOR32.SYS")
        if how.startswith("/H"):
            os.remove(drop)
            options = ["/H%d" % fd]
        else:
            with open(drop, "w") as f:
                f.write("2\r\n%d\r\n38400\r\n" % fd)
            options = []
        door = start_door(build, folder, options, pass_fds=(fd,))
        conn.close()  # the door's copy is the caller's line now
        try:
            heard = b""
            deadline = time.monotonic() + LIMIT
            while notice not in heard and time.monotonic() < deadline:
                caller.settimeout(max(0.01, deadline - time.monotonic()))
                try:
                    got = caller.recv(4096)
                except socket.timeout:
                    break
                if not got:
                    break
                heard += got
            assert notice in heard, "%s: the caller heard %r" % (how, heard)
            door.wait(timeout=LIMIT)
            assert door.returncode == 0, "%s: exit status %s" % (how, door.returncode)
            log = read(os.path.join(folder, "GLYPHWAL.ERR"))
            assert b"DOOR32.SYS" in log, "%s: GLYPHWAL.ERR: %r" % (how, log)
        finally:
            if door.poll() is None:
                os.killpg(door.pid, signal.SIGKILL)
                door.wait()
            caller.close()
            bbs.listener.close()


def nothing_to_read(build, source, folder):
    """/dev/null and no handle: a BBS in socket mode that did not say where the
    socket is; with a /H the BBS gave no number (%H left empty, or not filled
    in), the error log says that first."""
    for options, given in (([], None), (["/H"], b'"/H"'), (["/H%H"], b'"/H%H"')):
        shutil.rmtree(folder, ignore_errors=True)
        write_folder(folder, source, 0, -1)
        door = start_door(build, folder, options)
        door.wait(timeout=LIMIT)
        assert door.returncode == 0, "exit status %s" % door.returncode
        log = read(os.path.join(folder, "GLYPHWAL.ERR"))
        words = [b"Standard input is /dev/null or closed", b"\"socket\" mode", b"/H<n>", b"DOOR32.SYS"]
        if given:
            words.append(b"/H without a number (" + given + b")")
        for w in words:
            assert w in log, "%s: GLYPHWAL.ERR lacks %r: %r" % (options, w, log)


def bytes_that_are_no_keys(build, source, folder):
    """A telnet caller on the door's TCP socket whose bytes never become keys:
    NOPs sent as fast as the line takes them, at the menu and in the line
    editor. The door still ends on SIGTERM at once. Then, on a new visit, an
    arrow key that comes a byte at a time, a NOP inside it, stores nothing."""
    write_folder(folder, source, 2, 0)
    for where in ("menu", "line editor"):
        line = tcp_line()
        door = Door(glyphwal(build, "/N0", "/G4", "/R"), folder, line)
        flooding = [True]
        sender = None
        try:
            line.wait_for(b"_\b", why="%s: the menu" % where)
            if where == "line editor":
                line.send(b"a")
                line.wait_for(b"\xde\b", why="the line editor")
            nops = bytes([IAC, 241]) * 32768

            own = os.dup(line.fd)   # the line may be closed while it writes

            def flood():
                try:
                    while flooding[0]:
                        os.write(own, nops)
                except OSError:
                    pass
                finally:
                    os.close(own)
            sender = threading.Thread(target=flood, daemon=True)
            sender.start()
            time.sleep(0.5)
            assert door.proc.poll() is None, "%s: the door ended by itself" % where
            os.kill(door.proc.pid, signal.SIGTERM)
            sent = time.monotonic()
            wait_until(lambda: door.proc.poll() is not None, "%s: the door's end after SIGTERM" % where, step=0.01)
            took = time.monotonic() - sent
            assert took < HANG_UP_LIMIT, "%s: the door ended %.2f s after SIGTERM" % (where, took)
            assert door.proc.returncode == 0, "%s: exit status %s" % (where, door.proc.returncode)
        finally:
            flooding[0] = False
            if door.proc.poll() is None:
                door.kill_session()
            if sender:
                sender.join(LIMIT)   # its write fails once the door is gone
            line.close()
    line = tcp_line()
    door = Door(glyphwal(build, "/N0", "/G4", "/R"), folder, line)
    try:
        line.wait_for(b"_\b", why="the menu")
        line.send(b"a")
        line.wait_for(b"\xde\b", why="the line editor")
        for piece in (b"ab\x1b[", bytes([IAC, 241]), b"Dcd\r"):
            line.send(piece)
            time.sleep(0.02)
        # /R: the line is signed with the caller's name, no question asked.
        line.wait_for(b"abcd", b"History", why="the wall again")
        line.send(b"q")
        assert door.end() == 0, "exit status %s" % door.proc.returncode
        newest = read(os.path.join(folder, "Wall.0"))[9 * 80:10 * 80]
        assert newest[13:67].rstrip(b" ") == b"abcd", "the newest record is %r" % newest
    finally:
        if door.proc.poll() is None:
            door.kill_session()
        line.close()


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    run_cases("socket_mode_e2e", (
        ("DOOR32.SYS", lambda f: visit(build, source, f, False)),
        ("/H<n>", lambda f: visit(build, source, f, True)),
        ("a handle not open", lambda f: handle_not_open(build, source, f)),
        ("Synchronet", lambda f: synchronet(build, source, f)),
        ("a socket no caller is on", lambda f: handle_no_caller(build, source, f)),
        ("a start that fails", lambda f: cannot_start(build, source, f)),
        ("/dev/null alone", lambda f: nothing_to_read(build, source, f)),
        ("bytes that are no keys", lambda f: bytes_that_are_no_keys(build, source, f))))


if __name__ == "__main__":
    main()
