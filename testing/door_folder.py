"""What the door's scripts share: a door folder as a BBS leaves it for a
visit, the two cursors a scripted caller waits for, and that caller adding
line after line on the door's inherited line.

Scripts put this folder on sys.path and `from door_folder import ...`; shell
scripts run `door_folder.py door-sys FILE CALLER`.
"""
import os
import select
import shutil
import socket
import subprocess
import time

PROMPT = b"_\x08"      # the menu's hot-key prompt: the cursor rests on "_"
GLYPH = b"\xde\x08"    # the line editor's cursor

FOLDER_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "door_folder.sh")


def make_folder(path, port, caller, source=None, themes=True, link="LINKTO.BBS", drop="DOOR.SYS",
                minutes=60, graphics="GR"):
    """The door folder of door_folder.sh (the one the scripts share): the
    themes, a link file that points at a DOOR.SYS (none when `link` is None),
    and that DOOR.SYS with the caller on `port` (COM0: is a local visit) at
    38400."""
    command = ["bash", FOLDER_SCRIPT, "--drop", drop, "--minutes", str(minutes), "--graphics", graphics]
    command += ["--link", link] if link else ["--no-link"]
    if source:
        command += ["--source", source]
    if not themes:
        command.append("--no-themes")
    subprocess.run(command + ["--", path, port, caller], check=True)


def copy_themes(path, source):
    """The themes alone, for a folder whose drop files come from drop_files."""
    for name in os.listdir(os.path.join(source, "themes")):
        if name.upper().endswith((".ANS", ".POS")):
            shutil.copy(os.path.join(source, "themes", name), path)


def door_sys(drop, port, caller):
    """A DOOR.SYS alone: the caller on `port` (COM0: is a local visit) at
    38400 with 60 minutes, in colour."""
    make_folder(os.path.dirname(drop) or ".", port, caller, themes=False, link=None,
                drop=os.path.basename(drop))


def drop_files(path, port, caller, link="LINKTO.BBS", drop="DOOR.SYS"):
    """The link file and the DOOR.SYS alone, for one more node in a folder."""
    make_folder(path, port, caller, themes=False, link=link, drop=drop)


def door_folder(path, source, port, caller):
    """Themes and the drop files for one node."""
    make_folder(path, port, caller, source=source)


WALL_RECORD, WALL_LINES = 80, 10   # a wall file: ten records of 80 bytes


def door_folder_with_wall(path, source, port="COM1:", caller="KILLED CALLER"):
    """door_folder, and a wall that has been there for a while: ten records,
    none written yet."""
    door_folder(path, source, port, caller)
    with open(os.path.join(path, "Wall.0"), "wb") as f:
        f.write(b"\0" * WALL_RECORD * WALL_LINES)


class Caller:
    """One door with a scripted caller on its inherited line (a socket pair as
    standard input and output, as a BBS hands a native door its caller) who
    adds lines as fast as the dialogue allows.

    What he types and when he leaves are the script's: a subclass gives
    next_line(), and may give at_menu() and entered()."""

    def __init__(self, build, folder, node=0, options=()):
        self.sock, theirs = socket.socketpair()
        self.proc = subprocess.Popen([os.path.join(build, "glyphwal"), "/N%d" % node, "/G2", *options],
                                     cwd=folder, stdin=theirs, stdout=theirs,
                                     stderr=subprocess.DEVNULL)
        theirs.close()
        self.sock.setblocking(False)
        self.seen = b""
        self.state = "menu"
        self.text = self.sig = None

    def at_menu(self):
        """Called at every menu prompt: True to leave by q, False to add a line."""
        return False

    def next_line(self):
        """The (text, signature) to type next."""
        raise NotImplementedError

    def entered(self):
        """Called when the door has echoed self.text, just before Enter."""

    def feed(self):
        """Takes what the door sent; False once the line is closed."""
        try:
            data = self.sock.recv(65536)
        except BlockingIOError:
            return True
        except ConnectionResetError:
            return False
        if not data:
            return False
        self.seen += data
        return True

    def answer(self):
        """Answers what the door asks, one step of the dialogue at a time."""
        if self.state == "menu" and PROMPT in self.seen:
            self.seen = b""
            if self.at_menu():
                self.sock.sendall(b"q")
                self.state = "leaving"
            else:
                self.sock.sendall(b"a")
                self.state = "text"
        elif self.state == "text" and GLYPH in self.seen:
            self.seen = b""
            self.text, self.sig = self.next_line()
            self.sock.sendall(self.text.encode())
            self.state = "text-enter"
        elif self.state == "text-enter" and self.text.encode() + GLYPH in self.seen:
            # Enter goes after the echo, as a typist presses it.
            self.seen = b""
            self.entered()
            self.sock.sendall(b"\r")
            self.state = "sig"
        elif self.state == "sig" and b"Signature" in self.seen and \
                GLYPH in self.seen.split(b"Signature", 1)[1]:
            self.seen = b""
            self.sock.sendall(self.sig.encode())
            self.state = "sig-enter"
        elif self.state == "sig-enter" and self.sig.encode() + GLYPH in self.seen:
            self.seen = b""
            self.sock.sendall(b"\r")
            self.state = "menu"


def nodes_folder(path, source, nodes):
    """Themes, and a link file and a DOOR.SYS for each of `nodes` remote callers."""
    for node in range(nodes):
        make_folder(path, "COM1:", "NODE %02d CALLER" % node, source=source, themes=node == 0,
                    link="LINKTO.BBS" if node == 0 else "LINKTO.%d" % node, drop="DOOR%d.SYS" % node)


class NodeCaller(Caller):
    """The caller of node `node`: adds numbered lines until `stop` is set,
    then leaves at the next menu. `added` holds every line the door echoed."""

    def __init__(self, build, folder, node, text="node%02d line%05d", sig="n%02d", options=()):
        super().__init__(build, folder, node, options)
        self.node, self.seq, self.added, self.stop = node, 0, [], False
        self.text_format, self.sig_format = text, sig

    def at_menu(self):
        return self.stop

    def next_line(self):
        self.seq += 1
        return self.text_format % (self.node, self.seq), self.sig_format % self.node

    def entered(self):
        self.added.append(self.text)


def run_callers(callers, seconds, limit):
    """Answers every caller's door until all have left; after `seconds` each
    leaves at his next menu. False when some were still there after `limit` seconds."""
    start = time.monotonic()
    live = {c.sock.fileno(): c for c in callers}
    while live:
        if time.monotonic() - start > limit:
            return False
        stop = time.monotonic() - start >= seconds
        ready, _, _ = select.select(list(live), [], [], 0.5)
        for fd in ready:
            c = live[fd]
            if not c.feed():
                del live[fd]
                continue
            c.stop = stop
            c.answer()
    return True



def verdict(problems, folder):
    """The exit status of a script: 0 with no problems (the folder goes), else
    1 with the problems printed and the folder kept for a look."""
    if problems:
        print("FAILED:\n" + "\n".join(problems[:20]))
        print("folder kept: " + folder)
        return 1
    shutil.rmtree(folder)
    return 0

if __name__ == "__main__":
    # For the shell scripts: door_folder.py door-sys FILE CALLER writes the
    # DOOR.SYS a BBS leaves for a remote caller.
    import sys
    if len(sys.argv) != 4 or sys.argv[1] != "door-sys":
        sys.exit("usage: door_folder.py door-sys FILE CALLER")
    door_sys(sys.argv[2], "COM1:", sys.argv[3])
