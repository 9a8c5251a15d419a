#!/usr/bin/env python3
"""The README's shared-wall steps, run as written, on two boards.

Alpha and Bravo each have a machine of their own: a mount namespace with its
own /etc (Debian's binkd.cfg as it ships, its own users), /var/spool/ftn,
/var/log/binkd, /srv, /run and the installed package, and a network
namespace whose only way out is a cable to the other (a veth pair); each
/etc/hosts points the README's host names at the other end of that cable.
On each, the test runs the commands of the README's "Two boards on one wall"
and binkd's start without systemd, as root leaves them (sudo off, `sudo -u
bbs` as `runuser -u bbs --`), and what /etc/cron.d/glyphwall says, as cron
would; a caller on each board's door adds a line on wall 0 (Glyphwall's
messages) and on wall 1 (InterBBS One-Liners). Each line must reach the
other board's wall, with binkd running as ftn and each BBS's user a user of
its own, and each board's list must name the board each line came from by
the name the README's commands give it.

    tests/e2e/join_readme_e2e.py BUILD_DIR SOURCE_DIR [--keep]
"""
import argparse
import hashlib
import os
import re
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "testing"))
sys.path.insert(0, HERE)
from door_folder import FOLDER_SCRIPT, WALL_LINES, WALL_RECORD  # noqa: E402
from door_line import wait_until  # noqa: E402
import ftn_e2e  # noqa: E402
from ftn_e2e import SIG_WIDTH, TEXT_OFFSET, TEXT_WIDTH, Failed, check  # noqa: E402

SKIP = 77
DOOR = "/srv/bbs/glyphwall"
BOARDS = {"Alpha": ("10.203.7.1", "alpha.example.net", 2101),
          "Bravo": ("10.203.7.2", "bravo.example.net", 2102)}
class Skipped(Exception):
    """This machine cannot give the boards machines of their own."""


STARTED = []  # (pid, what) of every process the test started and must end


def section(readme, title):
    start = readme.index("### " + title)
    end = readme.find("\n### ", start + 1)
    return readme[start:end if end > 0 else len(readme)]


def code_blocks(text):
    """The indented code blocks of a README section, one list of lines each."""
    blocks, current = [], []
    for line in text.split("\n") + [""]:
        if line.startswith("    ") and line.strip():
            current.append(line.strip())
        elif current and not line.strip() and blocks is not None:
            blocks.append(current)
            current = []
    return blocks


def board_name(steps):
    """The board's name the README's glyphwall-join lines give (--bbs)."""
    for step in steps:
        words = shlex.split(step)
        if "glyphwall-join" in words[:2] and "--bbs" in words[:-1]:
            return words[words.index("--bbs") + 1]
    raise Failed("the README's glyphwall-join lines give the board no name (--bbs): %r" % steps)


def as_root(command):
    """What the README says a sysop logged in as root types instead."""
    command = command.replace("sudo -u bbs ", "runuser -u bbs -- ")
    return re.sub(r"(^|&& )sudo ", r"\1", command)


class Board:
    def __init__(self, work, name, stage):
        self.name = name
        self.ip, self.host, self.uid = BOARDS[name]
        self.top = os.path.join(work, name.lower())
        os.makedirs(self.top)
        etc = os.path.join(self.top, "etc")
        subprocess.run(["cp", "-a", "/etc", etc], check=True)
        with open(os.path.join(etc, "hosts"), "w") as f:
            f.write("127.0.0.1 localhost\n")
            f.writelines("%s %s\n" % (ip, host) for ip, host, _ in BOARDS.values())
        for sub in ("spool/inb", "spool/outb", "log", "srv", "run", "bin"):
            os.makedirs(os.path.join(self.top, sub))
        subprocess.run(["chown", "-R", "ftn:ftn", os.path.join(self.top, "spool")], check=True)
        subprocess.run(["chown", "ftn:adm", os.path.join(self.top, "log")], check=True)
        os.chmod(os.path.join(self.top, "log"), 0o750)
        subprocess.run(["cp", "-a", os.path.join(stage, "opt"), os.path.join(self.top, "opt")], check=True)
        for program in os.listdir(os.path.join(stage, "usr", "local", "bin")):
            shutil.copy(os.path.join(stage, "usr", "local", "bin", program), os.path.join(self.top, "bin"))
        self.holder = subprocess.Popen(["unshare", "--mount", "--net", "--propagation", "private",
                                        "sleep", "600"], start_new_session=True)
        STARTED.append((self.holder.pid, "namespace of " + name))
        wait_until(lambda: os.readlink("/proc/%d/ns/net" % self.holder.pid) != os.readlink("/proc/self/ns/net"),
                   name + "'s namespaces")

    def setup(self, veth):
        mounts = [("etc", "/etc"), ("spool", "/var/spool/ftn"), ("log", "/var/log/binkd"), ("srv", "/srv"),
                  ("run", "/run"), ("opt", "/opt"), ("bin", "/usr/local/bin")]
        script = ["set -e"] + ["mount --bind %s %s" % (os.path.join(self.top, a), b) for a, b in mounts] + [
            "ip link set lo up", "ip addr add %s/24 dev %s" % (self.ip, veth), "ip link set %s up" % veth,
            "useradd -M -u %d -s /usr/sbin/nologin bbs" % self.uid]
        self.run("\n".join(script))

    def run(self, command, limit=60, check=True):
        """A shell command on this board, as root, with a deadline."""
        proc = subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "-n", "--", "sh", "-c", command],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=limit)
        if check and proc.returncode != 0:
            raise Failed("%s: %r ended with status %d:\n%s%s" % (self.name, command, proc.returncode,
                                                                 proc.stdout.decode(errors="replace"),
                                                                 proc.stderr.decode(errors="replace")))
        return proc

    def path(self, inside):
        """A path of the board's machine, as the test sees it."""
        for sub, mount in (("srv", "/srv"), ("etc", "/etc"), ("spool", "/var/spool/ftn"), ("run", "/run"),
                           ("log", "/var/log/binkd")):
            if inside == mount or inside.startswith(mount + "/"):
                return os.path.join(self.top, sub) + inside[len(mount):]
        raise ValueError(inside)

    def cron(self, check=True):
        """Every line of /etc/cron.d/glyphwall, run once as its user, in order."""
        with open(self.path("/etc/cron.d/glyphwall")) as f:
            for line in f:
                fields = line.split(None, 6)
                if not line.strip() or line.startswith("#") or "=" in fields[0]:
                    continue
                user, command = fields[5], fields[6].strip()
                self.run("runuser -u %s -- sh -c %s" % (user, shell_quote(command)), check=check)

    def wall(self, wall):
        try:
            with open(self.path("%s/Wall.%d" % (DOOR, wall)), "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        rows = []
        for i in range(len(data) // WALL_RECORD)[:WALL_LINES]:
            record = data[i * WALL_RECORD:(i + 1) * WALL_RECORD]
            rows.append((record[:SIG_WIDTH].rstrip(b" \0").decode("latin-1"),
                         record[TEXT_OFFSET:TEXT_OFFSET + TEXT_WIDTH].rstrip(b" \0").decode("latin-1")))
        return rows

    def boards(self, wall):
        """What the board's list says of each line: its text -> its board."""
        out = self.run("cd %s && runuser -u bbs -- ./gwadmin --wall %d list" % (DOOR, wall)).stdout
        rows = [row.split("\t") for row in out.decode(errors="replace").splitlines()]
        return {fields[2]: fields[5] for fields in rows if len(fields) >= 6}

    def binkd_pid(self):
        try:
            with open(self.path("/run/ftn/binkd.pid")) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


class Visit(ftn_e2e.Visit):
    """A caller on the board's door, run as its BBS's user inside its
    machine, who adds one line and leaves: ftn_e2e's caller on another way
    in."""

    def __init__(self, board, wall, line):
        self.sock, theirs = socket.socketpair()
        command = "cd %s && exec ./glyphwal /N0 /G2 /W%d" % (DOOR, wall)
        self.proc = subprocess.Popen(["nsenter", "-t", str(board.holder.pid), "-m", "-n", "--",
                                      "runuser", "-u", "bbs", "--", "sh", "-c", command],
                                     stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL)
        theirs.close()
        self.sock.setblocking(False)
        self.seen = self.everything = b""
        self.state = "menu"
        self.text = self.sig = self.first_screen = None
        self.to_add, self.added = [line], []


def scenario(build, source, work):
    problems = []
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    two = code_blocks(section(readme, "Two boards on one wall"))
    if len(two) != 3:
        raise Failed("the README's two boards give %d blocks of commands, not Alpha's, Bravo's and the hand's" % len(two))
    alpha_steps, bravo_steps, by_hand = two
    board_names = {"Alpha": board_name(alpha_steps), "Bravo": board_name(bravo_steps)}
    start_binkd = [b for b in code_blocks(section(readme, "Linking a wall: glyphwall-join"))
                   if any("binkd -D" in c for c in b)]
    if not start_binkd:
        raise Failed("the README does not say how to start binkd without systemd")

    stage = os.path.join(work, "stage")
    subprocess.run(["cmake", "--install", build], env=dict(os.environ, DESTDIR=stage), check=True,
                   stdout=subprocess.DEVNULL)
    alpha, bravo = Board(work, "Alpha", stage), Board(work, "Bravo", stage)
    cable = subprocess.run(["ip", "link", "add", "gwjoin0", "type", "veth", "peer", "name", "gwjoin1"],
                           capture_output=True, text=True)
    if cable.returncode != 0:
        raise Skipped("no veth pair between the boards' namespaces: " + cable.stderr.strip())
    try:
        subprocess.run(["ip", "link", "set", "gwjoin0", "netns", str(alpha.holder.pid)], check=True)
        subprocess.run(["ip", "link", "set", "gwjoin1", "netns", str(bravo.holder.pid)], check=True)
    except subprocess.CalledProcessError:
        subprocess.run(["ip", "link", "del", "gwjoin0"])
        raise
    alpha.setup("gwjoin0")
    bravo.setup("gwjoin1")

    # The sysop's steps, as the README gives them.
    for board, steps in ((alpha, alpha_steps), (bravo, bravo_steps)):
        for step in steps + start_binkd[0]:
            board.run(as_root(step))
        pid = wait_until(board.binkd_pid, board.name + "'s binkd writing its pid file")
        STARTED.append((pid, board.name + "'s binkd"))
        owner = os.stat("/proc/%d" % pid).st_uid
        check(problems, owner == int(subprocess.run(["id", "-u", "ftn"], capture_output=True).stdout),
              "%s's binkd does not run as ftn (uid %d)" % (board.name, owner))
        # The door needs its link file and the caller's drop file, which the
        # README's earlier sections set up; the BBS's user owns them.
        board.run("bash %s --no-themes -- %s COM1: 'CALLER OF %s' && chown bbs: %s/LINKTO.BBS %s/DOOR.SYS"
                  % (FOLDER_SCRIPT, DOOR, board.name.upper(), DOOR, DOOR))
        mode = os.stat(board.path(DOOR + "/GLYPHWAL.FTN")).st_mode & 0o777
        check(problems, mode == 0o600, "%s's GLYPHWAL.FTN is mode %o" % (board.name, mode))
        for top, dirs, names in os.walk(board.top):
            for name in dirs + names:
                p = os.path.join(top, name)
                if not os.path.islink(p) and os.lstat(p).st_mode & 0o002 and "/etc/" not in p:
                    problems.append("%s: %s is writable by everyone" % (board.name, p))

    lines = {("Alpha", 0): ("Hello Bravo from Alpha's wall", "Ann"),
             ("Alpha", 1): ("Alpha speaks one-liner", "Ann"),
             ("Bravo", 0): ("Bravo answers on the wall", "Bob"),
             ("Bravo", 1): ("Bravo one-liner back", "Bob")}

    def arrived(board, wall, line):
        """Whether the line is on the board's wall, cron's jobs run first
        (binkd's hook has tossed what came; cron's toss and pick-up follow)."""
        def there():
            board.cron(check=False)
            return (line[1], line[0]) in board.wall(wall)
        return there

    # The BBS's user may put anything in the door point's folder: a link to
    # ftn's secrets and a flow file naming them by a way round must not get
    # them opened to his group by the toss.
    pnt = "/var/spool/ftn/outb/00630002.pnt"
    bravo.run("runuser -u bbs -- sh -c %s" % shell_quote(
        "ln -s /var/spool/ftn/crashmail/crashmail.prefs %s/00000009.flo && "
        "printf '^/var/spool/ftn/outb/packets/../../crashmail/crashmail.prefs\\n' >%s/00000008.flo" % (pnt, pnt)))

    # Alpha's callers write; Alpha's sysop sends by hand; Bravo's cron picks up.
    for wall in (0, 1):
        Visit(alpha, wall, lines[("Alpha", wall)]).run()
    for step in by_hand:
        alpha.run(as_root(step))
    for wall in (0, 1):
        try:
            wait_until(arrived(bravo, wall, lines[("Alpha", wall)]), "Alpha's wall-%d line on Bravo" % wall)
        except AssertionError as e:
            problems.append(str(e))
    prefs = os.stat(bravo.path("/var/spool/ftn/crashmail/crashmail.prefs"))
    check(problems, prefs.st_mode & 0o777 == 0o600 and prefs.st_gid == int(
          subprocess.run(["id", "-g", "ftn"], capture_output=True).stdout),
          "a link the BBS's user planted opened crashmail.prefs to him: mode %o, gid %d"
          % (prefs.st_mode & 0o777, prefs.st_gid))

    # Bravo's callers write; Bravo's cron sends; Alpha's pick-up takes them.
    for wall in (0, 1):
        Visit(bravo, wall, lines[("Bravo", wall)]).run()
    bravo.cron()
    for wall in (0, 1):
        try:
            wait_until(arrived(alpha, wall, lines[("Bravo", wall)]), "Bravo's wall-%d line on Alpha" % wall)
        except AssertionError as e:
            problems.append(str(e))

    # Both boards name each line's board as its sysop named it.
    for board in (alpha, bravo):
        for wall in (0, 1):
            listed = board.boards(wall)
            for writer in ("Alpha", "Bravo"):
                text = lines[(writer, wall)][0]
                check(problems, listed.get(text) == board_names[writer],
                      "%s's wall %d names the board of %s's line %r, not %r: %r"
                      % (board.name, wall, writer, listed.get(text), board_names[writer], listed))
    return problems


def stop_all():
    for pid, _ in reversed(STARTED):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            continue
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and os.path.exists("/proc/%d" % pid):
            try:
                if os.waitpid(pid, os.WNOHANG)[0]:
                    break
            except ChildProcessError:
                pass
            time.sleep(0.05)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("source")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
    if os.geteuid() != 0:
        print("SKIPPED: the boards' namespaces and users need root")
        return SKIP
    missing = [p for p in ("binkd", "crashmail", "unshare", "nsenter", "ip", "runuser", "useradd")
               if shutil.which(p) is None]
    if missing:
        print("SKIPPED: %s not installed" % ", ".join(missing))
        return SKIP
    shipped = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}\n", "binkd"], capture_output=True, text=True).stdout
    want = [row.split()[1] for row in shipped.splitlines() if row.split()[:1] == ["/etc/binkd/binkd.cfg"]]
    with open("/etc/binkd/binkd.cfg", "rb") as f:
        if not want or hashlib.md5(f.read()).hexdigest() != want[0]:
            print("SKIPPED: /etc/binkd/binkd.cfg is not Debian's as it ships")
            return SKIP
    for signum in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signum, lambda n, _: sys.exit(128 + n))
    work = tempfile.mkdtemp(prefix="glyphwall-join-")
    os.chmod(work, 0o755)
    problems = []
    try:
        problems = scenario(os.path.abspath(args.build), os.path.abspath(args.source), work)
    except Skipped as e:
        stop_all()
        shutil.rmtree(work, ignore_errors=True)
        print("SKIPPED: %s" % e)
        return SKIP
    except (AssertionError, subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        problems.append(str(e))
    finally:
        stop_all()
        if problems:
            print("FAILED:\n" + "\n".join(problems))
            for log in ("alpha/log/binkd", "bravo/log/binkd", "alpha/log/crashmail.log", "bravo/log/crashmail.log",
                        "alpha/srv/bbs/glyphwall/GLYPHWAL.ERR", "bravo/srv/bbs/glyphwall/GLYPHWAL.ERR"):
                try:
                    with open(os.path.join(work, log), errors="replace") as f:
                        print("--- %s\n%s" % (log, "".join(f.readlines()[-12:])))
                except OSError:
                    pass
        if args.keep:
            print("folder kept: " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if problems:
        return 1
    print("join_readme_e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
