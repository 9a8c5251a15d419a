#!/usr/bin/env python3
"""The door under a hostile caller and a careless sysop, each case through a
real pseudo-terminal as the caller's line: what the caller's terminal shows,
what reaches standard error and the error log, the exit status, and that the
door ends by itself.

    tests/e2e/faults_e2e.py BUILD_DIR SOURCE_DIR
"""
import contextlib
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import termios
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
import ftn_packet  # noqa: E402
from door_folder import GLYPH, PROMPT, door_folder  # noqa: E402
from door_line import DEADLINE, ON_LINE, Door, glyphwal, pty_line, wait_until  # noqa: E402

THEMES = b"0 SEAFLOOR\r\n1 BRICKWAL\r\n2 GLYPHWAL\r\n3 REDBONE\r\n"
# Nothing of an error report may reach the caller.
REPORT_WORDS = [b"Error", b"Possible", b"Where's", b"SYSOP", b"Sysop"]


def start_door(build, folder, stderr=ON_LINE, prefix=()):
    """The door on a pty, as a Linux BBS starts a native door: the pty is its
    standard input and output, and its standard error unless given. The pty's
    door end stays open here, to read its settings after the door has gone."""
    return Door(glyphwal(build, "/N0", "/G2"), folder, pty_line(), stderr=stderr, prefix=prefix,
                keep_door_end=True)


def node_folder(source, folder=None):
    """A node folder for a remote caller (a new one unless given)."""
    if folder is None:
        folder = tempfile.mkdtemp(prefix="glyphwall-faults-")
    else:
        os.mkdir(folder)
    door_folder(folder, source, "COM1:", "HOSTILE CALLER")
    with open(os.path.join(folder, "GWT.DAT"), "wb") as f:
        f.write(THEMES)
    return folder


@contextlib.contextmanager
def node(source):
    """A node folder for one case, gone afterwards."""
    folder = node_folder(source)
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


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
    with node(source) as folder:
        os.unlink(os.path.join(folder, "DOOR.SYS"))
        door = start_door(build, folder)
        status = door.end()
        problems = ["exit status %d" % status] if status else []
        problems += ["the caller saw %r" % w for w in report_words(door.seen)]
        if folder.encode() in door.seen:
            problems.append("the caller saw the door's folder")
        log = read(os.path.join(folder, "GLYPHWAL.ERR")) or b""
        if log.count(b"\r\n") != 1 or b"Where's " + folder.encode() + b"/DOOR.SYS Door file?" not in log:
            problems.append("error log: %r" % log)
        return problems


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
            door = start_door(build, folder, stderr=err, prefix=prefix)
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
    """A visit that ends normally writes nothing on standard error (run as
    root, the one line that says so)."""
    with node(source) as folder:
        with tempfile.TemporaryFile() as err:
            door = start_door(build, folder, stderr=err)
            door.wait_for(PROMPT)
            door.send(b"q")
            status = door.end()
            err.seek(0)
            stderr = err.read()
        problems = ["exit status %d" % status] if status else []
        # Run as root (CI), the door says so in one line, and that is all.
        if os.geteuid() == 0:
            if not stderr.startswith(b"glyphwal: running as root:") or stderr.count(b"\n") != 1:
                problems.append("run as root, standard error: %r" % stderr)
            stderr = stderr[stderr.find(b"\n") + 1:]
        if stderr:
            problems.append("standard error: %r" % stderr)
        if os.path.exists(os.path.join(folder, "GLYPHWAL.ERR")):
            problems.append("an error log was written")
        return problems


# --- a caller who adds a line ---------------------------------------------------

def add_line(door, text, sig):
    """Each key after what it answers: the line editor drops what was typed
    before its cursor came, so every wait is for what came after the last."""
    door.wait_past(PROMPT)
    door.send(b"a")
    door.wait_past(GLYPH)
    door.send(text)
    door.wait_past(text + GLYPH)
    door.send(b"\r")  # Enter alone, after the echo
    door.wait_past(b"Signature")
    door.wait_past(GLYPH)
    door.send(sig)
    door.wait_past(sig + GLYPH)
    door.send(b"\r")


def pasted_line(build, source):
    """A paste, or a terminal in line mode, sends the whole line in one write:
    200 characters with their Enter and the signature after it, 20,000 of
    them, or the last key and a pipe code arriving together at the limit. The wall and the log
    hold what typing it would have stored, the same line in both."""
    problems = []
    # Each write, and what the caller waits for before the next one.
    cases = (("200 characters", [(b"`BPasted" + b"p" * 192 + b"\r" + b"Paster\r", None)],
              b"Paster", b"`BPasted" + b"p" * 46, b"Pasted" + b"p" * 46),
             ("a pipe code at the limit",
              [(b"a" * 53, b"a" * 53 + GLYPH), (b"x|12\r", b"Signature"), (b"Tester\r", None)],
              b"Tester", b"a" * 53 + b"x", b"a" * 53 + b"x"),
             # Longer than the line's receive buffer: its Enter and the
             # signature after it must not be lost past the buffer's end.
             ("a paste of 20,000 characters", [(b"Long" + b"l" * 19996 + b"\r" + b"Longer\r", None)],
              b"Longer", b"Long" + b"l" * 50, b"Long" + b"l" * 50))
    for name, writes, sig, stored, logged in cases:
        with node(source) as folder:
            door = start_door(build, folder)
            door.wait_past(PROMPT)
            door.send(b"a")
            door.wait_past(GLYPH)
            for write, then in writes:
                door.send(write)
                if then:
                    door.wait_past(then)
            door.wait_past(PROMPT)
            door.send(b"q")
            problems += ["%s: %s" % (name, p) for p in ends_cleanly(door)]
            newest = (read(os.path.join(folder, "Wall.0")) or b"")[9 * 80:10 * 80]
            if newest[:13].rstrip(b" ") != sig or newest[13:68].rstrip(b" ") != stored:
                problems.append("%s: the wall's newest record is %r" % (name, newest))
            log = read(os.path.join(folder, "GLYPHWAL.LOG")) or b""
            if b"\r\n" + sig + b"  - " + logged + b" \r\n" not in log:
                problems.append("%s: the log holds %r" % (name, log))
    return problems


def ends_cleanly(door, limit=DEADLINE):
    status = door.end(limit)
    return ["exit status %d" % status] if status else []


# --- files that are not files ---------------------------------------------------

def fifo_or_terminal_as_drop_file_or_art(build, source):
    """A FIFO or a terminal device as the drop file or the theme's art: the
    door neither hangs in open() nor waits on a read; it reports and ends."""
    problems = []
    other_master, other_slave = pty.openpty()
    try:
        for what, name in (("FIFO drop file", "DOOR.SYS"), ("terminal drop file", "DOOR.SYS"),
                           ("FIFO art", "GLYPHWAL.ANS")):
            folder = node_folder(source)
            try:
                os.unlink(os.path.join(folder, name))
                if what.startswith("FIFO"):
                    os.mkfifo(os.path.join(folder, name))
                else:
                    os.symlink(os.ttyname(other_slave), os.path.join(folder, name))
                door = start_door(build, folder)
                problems += ["%s: %s" % (what, p) for p in ends_cleanly(door)]
                if not read(os.path.join(folder, "GLYPHWAL.ERR")):
                    problems.append("%s: nothing in the error log" % what)
            except AssertionError as e:
                problems.append("%s: %s" % (what, e))
            finally:
                shutil.rmtree(folder, ignore_errors=True)
    finally:
        os.close(other_master)
        os.close(other_slave)
    return problems


def fifo_as_the_log(build, source):
    """A FIFO as GLYPHWAL.LOG: the node adding a line does not hang holding
    the wall's lock; the line, which no entry could name, is not put on the
    wall, the caller hears so, the log failure is reported, and the next node
    gets the lock and is answered the same."""
    with node(source) as folder:
        os.mkfifo(os.path.join(folder, "GLYPHWAL.LOG"))
        problems = []
        for text in (b"First line past a FIFO log", b"Second line past a FIFO log"):
            door = start_door(build, folder)
            add_line(door, text, b"Tester")
            door.wait_past(b"Nothing was added.")
            door.wait_past(PROMPT)
            door.send(b"q")
            problems += ends_cleanly(door)
        wall = read(os.path.join(folder, "Wall.0")) or b""
        for text in (b"First line past a FIFO log", b"Second line past a FIFO log"):
            if text in wall:
                problems.append("on the wall without its log entry: %r" % text)
        if (read(os.path.join(folder, "GLYPHWAL.ERR")) or b"").count(b"GLYPHWAL.LOG") != 2:
            problems.append("error log: %r" % read(os.path.join(folder, "GLYPHWAL.ERR")))
        return problems


def full_disk_log(build, source):
    """The log can grow by only 40 bytes (a file-size limit, as a full disk
    would): the entry is not torn into it, the log stays as it was, the wall
    does not take a line the log cannot name, and the caller hears so."""
    prlimit = shutil.which("prlimit")
    if prlimit is None:
        return None
    with node(source) as folder:
        log_path = os.path.join(folder, "GLYPHWAL.LOG")
        old_log = b"12-22-2026 - 21:04:17 - Conversation 0 - EARLIER CALLER\r\nOld     - entry\r\n \r\n" * 25
        with open(log_path, "wb") as f:
            f.write(old_log)
        door = start_door(build, folder, prefix=[prlimit, "--fsize=%d" % (len(old_log) + 40), "--"])
        add_line(door, b"A line the full disk cannot log", b"Tester")
        door.wait_past(b"Nothing was added.")
        door.wait_past(PROMPT)  # back at the menu: the visit goes on
        door.send(b"q")
        problems = ends_cleanly(door)
        log = read(log_path)
        if log != old_log:
            problems.append("the log changed: %d bytes instead of %d" % (len(log), len(old_log)))
        if b"A line the full disk cannot log" in read(os.path.join(folder, "Wall.0")):
            problems.append("the wall took a line its log entry is missing for")
        if b"A line was not added" not in read(os.path.join(folder, "GLYPHWAL.ERR")):
            problems.append("the error log does not say why the line was not added")
        return problems


def folder_link_in_the_outbound(build, source):
    """A folder link planted inside the tosser's outbound, leading out of the
    mail folders, and flow lines through it that would truncate one packet
    there and remove another: the door reads, truncates and removes nothing
    out there and says so, and still takes the packet inside."""
    with node(source) as folder:
        outside = tempfile.mkdtemp(prefix="glyphwall-outside-")
        try:
            ftn = os.path.join(folder, "ftn")
            point = os.path.join(ftn, "out", "00630001.pnt")
            for sub in (point, os.path.join(ftn, "in"), os.path.join(ftn, "out", "packets")):
                os.makedirs(sub)
            with open(os.path.join(folder, "GLYPHWAL.FTN"), "w") as f:
                f.write("address = 99:99/1.1\nuplink = 99:99/1\npassword = doorpw\ninbound = %s/in\n"
                        "outbound = %s/out\narea.0 = GLYPHWALL\n" % (ftn, ftn))
            now = int(time.time())
            tosser, door_point, peer = (99, 99, 1, 0), (99, 99, 1, 1), (99, 99, 3, 0)

            def packet(serial, text):
                line = ftn_packet.wall_line(peer, door_point, serial, "Peer", text, now, "Peer BBS")
                return ftn_packet.packet(tosser, door_point, "doorpw", [line], now)

            planted = {"keep.pkt": packet(1, "a line from outside the mail folders"),
                       "junk.pkt": packet(2, "another line from outside")}
            for name, data in planted.items():
                with open(os.path.join(outside, name), "wb") as f:
                    f.write(data)
            with open(os.path.join(ftn, "out", "packets", "good.pkt"), "wb") as f:
                f.write(packet(3, "a line from inside the outbound"))
            link = os.path.join(ftn, "out", "lnk")
            os.symlink(outside, link)
            with open(os.path.join(point, "00000001.flo"), "w") as f:
                f.write("#%s/keep.pkt\r\n^%s/junk.pkt\r\n^%s/out/packets/good.pkt\r\n" % (link, link, ftn))
            door = start_door(build, folder)
            door.wait_past(PROMPT)
            door.send(b"q")
            problems = ends_cleanly(door)
            for name, data in planted.items():
                if read(os.path.join(outside, name)) != data:
                    problems.append("%s outside the mail folders was changed" % name)
            wall = read(os.path.join(folder, "Wall.0")) or b""
            if b"from outside" in wall:
                problems.append("a packet outside the mail folders reached the wall")
            if b"from inside the outbound" not in wall:
                problems.append("the packet inside the outbound did not reach the wall")
            if (read(os.path.join(folder, "GLYPHWAL.ERR")) or b"").count(b"a symbolic link on the way") != 2:
                problems.append("error log: %r" % read(os.path.join(folder, "GLYPHWAL.ERR")))
            return problems
        finally:
            shutil.rmtree(outside, ignore_errors=True)


def symlinked_wall(build, source):
    """Wall.0 as a link to a wall two door folders share: a save replaces the
    target, in its own folder, and the link stays."""
    top = tempfile.mkdtemp(prefix="glyphwall-shared-")
    try:
        shared = os.path.join(top, "shared")
        os.mkdir(shared)
        with open(os.path.join(shared, "Wall.0"), "wb") as f:
            f.write(b"\0" * 800)
        folder = node_folder(source, os.path.join(top, "door"))
        os.symlink(os.path.join(shared, "Wall.0"), os.path.join(folder, "Wall.0"))
        door = start_door(build, folder)
        add_line(door, b"A line on the shared wall", b"Tester")
        door.wait_for(PROMPT)
        door.send(b"q")
        problems = ends_cleanly(door)
        if not os.path.islink(os.path.join(folder, "Wall.0")):
            problems.append("Wall.0 is no longer a link")
        if b"A line on the shared wall" not in (read(os.path.join(shared, "Wall.0")) or b""):
            problems.append("the shared wall lacks the line")
        left = sorted(n for n in os.listdir(shared) if n != "Wall.0")
        if left not in ([], ["Wall.0.LCK"]):
            problems.append("left in the shared folder: %s" % left)
        if not os.path.exists(os.path.join(shared, "Wall.0.LCK")):
            problems.append("the lock was not taken beside the shared wall")
        return problems
    finally:
        shutil.rmtree(top, ignore_errors=True)


# --- the caller's bytes before his line is raw ------------------------------------

# Starts a session on the pty (its controlling terminal) and runs the door in
# a process group of its own in the foreground, as a shell with job control
# does: the terminal's ^C, ^\ and ^Z reach the door, and ^Z could stop it.
FOREGROUND = r"""
import fcntl, os, signal, sys, termios
fcntl.ioctl(0, termios.TIOCSCTTY, 0)
child = os.fork()
if child == 0:
    # The door takes the terminal's foreground before it runs: were the
    # wrapper to hand it over after the fork, a key typed as soon as the door
    # has written its error log could still reach the wrapper on a loaded
    # machine and end it instead.
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
_, status = os.waitpid(child, 0)
sys.exit(os.waitstatus_to_exitcode(status) % 256)
"""


def signal_keys_in_a_cooked_terminal(build, source):
    """^C, ^\\ and ^Z typed while the start-up report stands (a missing drop
    file, the line never opened): the door is neither killed nor stopped, ends
    with status 0, and leaves the terminal's settings as it found them."""
    problems = []
    for name, key in (("^C", b"\x03"), ("^\\", b"\x1c"), ("^Z", b"\x1a")):
        folder = node_folder(source)
        try:
            os.unlink(os.path.join(folder, "DOOR.SYS"))
            door = start_door(build, folder, prefix=[sys.executable, "-c", FOREGROUND])
            before = termios.tcgetattr(door.line.door_end)
            error_log = os.path.join(folder, "GLYPHWAL.ERR")
            wait_until(lambda: os.path.exists(error_log), "the start-up report")  # its 2 s have begun
            door.send(key)
            after_holder = []
            status = door.end(before_close=lambda: after_holder.append(termios.tcgetattr(door.line.door_end)))
            if status:
                problems.append("%s: exit status %d" % (name, status))
            if after_holder and after_holder[0] != before:
                problems.append("%s: the terminal's settings changed" % name)
        except AssertionError as e:
            problems.append("%s: %s" % (name, e))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return problems


def closed_standard_input(build, source):
    """glyphwal <&- with a FOSSIL link file: the error log says there is
    nothing to read, instead of a visit running on a descriptor of the door's own."""
    with node(source) as folder:
        door = start_door(build, folder, prefix=["sh", "-c", 'exec "$0" "$@" <&-'])
        problems = ends_cleanly(door)
        log = read(os.path.join(folder, "GLYPHWAL.ERR")) or b""
        if b"Standard input is /dev/null or closed" not in log or b"/H<n>" not in log:
            problems.append("error log: %r" % log)
        if PROMPT in door.seen:
            problems.append("a visit ran")
        return problems


def last_picture_stays(build, source):
    """On a terminal of exactly 80 x 25 the last screen the door leaves (here
    an error report) stays whole and in place: nothing scrolls it up when the
    program ends. The status bar goes with the visit, and the shell's prompt
    comes right below the report."""
    tmux = shutil.which("tmux")
    if tmux is None:
        return None
    folder = node_folder(source)
    sock = ["tmux", "-L", "gw-faults-%d" % os.getpid(), "-f", "/dev/null"]
    try:
        door_folder(folder, source, "COM0:", "LOCAL SYSOP")  # a local visit: the sysop's terminal shows it
        os.mkdir(os.path.join(folder, "Wall.0"))  # loading the wall fails after the screen is up
        door = os.path.join(build, "glyphwal")
        subprocess.run(sock + ["new-session", "-d", "-s", "door", "-x", "80", "-y", "25", "-c", folder,
                               "%s /N0 /G2; echo $? > status; sleep 30" % door], check=True)
        status_file = os.path.join(folder, "status")
        wait_until(lambda: os.path.exists(status_file) and os.path.getsize(status_file), "the door's end")
        rows = subprocess.run(sock + ["capture-pane", "-p", "-t", "door"], capture_output=True,
                              text=True).stdout.split("\n")
        problems = [] if open(status_file).read().strip() == "0" else ["exit status " + open(status_file).read()]
        if rows[0].rstrip() != "Error Encountered:":
            problems.append("row 1 is %r" % rows[0])
        if len(rows) < 2 or not rows[1].startswith("Possible: "):
            problems.append("row 2 is %r" % rows[1:2])
        if len(rows) < 25 or rows[24].strip():
            problems.append("the status bar outlived the visit: row 25 is %r" % rows[24:25])
        cursor = subprocess.run(sock + ["display", "-p", "-t", "door", "#{cursor_y}"], capture_output=True,
                                text=True).stdout.strip()
        if cursor != "2":
            problems.append("the cursor was left on row %s, not below the report" % cursor)
        return problems
    finally:
        subprocess.run(sock + ["kill-server"], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


def install_load_failure_stays(build, source):
    """install's load-failure page on a terminal of exactly 80 x 25 keeps its
    "WARNING:" row when the program ends."""
    if shutil.which("tmux") is None:
        return None
    folder = tempfile.mkdtemp(prefix="glyphwall-install-")
    sock = ["tmux", "-L", "gw-install-%d" % os.getpid(), "-f", "/dev/null"]

    def screen():
        return subprocess.run(sock + ["capture-pane", "-p", "-t", "inst"], capture_output=True,
                              text=True).stdout

    try:
        subprocess.run(sock + ["new-session", "-d", "-s", "inst", "-x", "80", "-y", "25", "-c", folder,
                               "%s; echo $? > status; sleep 30" % os.path.join(build, "install")], check=True)
        wait_until(lambda: "Configuration Menu" in screen(), "install's menu")
        subprocess.run(sock + ["send-keys", "-t", "inst", "B"], check=True)
        wait_until(lambda: "which existing Node" in screen(), "the node question")
        subprocess.run(sock + ["send-keys", "-t", "inst", "7", "Enter"], check=True)  # no LINKTO.7 here
        status_file = os.path.join(folder, "status")
        wait_until(lambda: os.path.exists(status_file) and os.path.getsize(status_file), "install's end")
        rows = screen().split("\n")
        problems = [] if open(status_file).read().strip() == "0" else ["exit status " + open(status_file).read()]
        if not rows[0].startswith("WARNING:"):
            problems.append("row 1 is %r" % rows[0])
        return problems
    finally:
        subprocess.run(sock + ["kill-server"], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)


CASES = [missing_drop_file, folder_not_writable, normal_visit, pasted_line, signal_keys_in_a_cooked_terminal,
         closed_standard_input, fifo_or_terminal_as_drop_file_or_art, fifo_as_the_log, full_disk_log,
         folder_link_in_the_outbound, symlinked_wall, last_picture_stays, install_load_failure_stays]


def main():
    build, source = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = False
    for case in CASES:
        try:
            problems = case(build, source)
        except AssertionError as e:
            problems = [str(e)]
        if problems is None:
            print("%s: skipped (a tool it needs is missing: setpriv, prlimit or tmux)" % case.__name__)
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
