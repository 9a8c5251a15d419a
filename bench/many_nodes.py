#!/usr/bin/env python3
"""Many nodes on one wall: N door processes, each a scripted caller on its own
inherited line (a socket pair as standard input and output, as a BBS hands a
native door its caller), adding lines as fast as the dialogue allows.

Afterwards every line added must be in the log exactly once, the last ten
lines of the log must be the wall, and every record must be whole.

    bench/many_nodes.py BUILD_DIR [--nodes 20] [--seconds 30]
"""
import argparse
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROMPT = b"_\x08"           # the menu's hot-key prompt: the cursor rests on "_"
GLYPH = b"\xde\x08"         # the line editor's cursor
RECORD = 80


def door_folder(path, nodes):
    os.makedirs(path, exist_ok=True)
    for name in os.listdir(os.path.join(REPO, "themes")):
        if name.upper().endswith((".ANS", ".POS")):
            shutil.copy(os.path.join(REPO, "themes", name), path)
    for node in range(nodes):
        link = "LINKTO.BBS" if node == 0 else "LINKTO.%d" % node
        drop = os.path.join(path, "DOOR%d.SYS" % node)
        lines = [drop, "10 01 25", "01 04 02", "19 01 06", "20 01 02 GR RIP", "02 01 07",
                 "N81", "0", "2", "1", "1"]
        with open(os.path.join(path, link), "wb") as f:
            f.write("".join(l + "\r\n" for l in lines).encode())
        door_sys = ["0"] * 52
        door_sys[0] = "COM1:"
        door_sys[1] = "38400"
        door_sys[9] = "NODE %02d CALLER" % node
        door_sys[18] = "60"
        door_sys[19] = "GR"
        with open(drop, "wb") as f:
            f.write("".join(l + "\r\n" for l in door_sys).encode())


class Caller:
    def __init__(self, build, folder, node):
        self.node = node
        self.sock, theirs = socket.socketpair()
        self.proc = subprocess.Popen([os.path.join(build, "glyphwal"), "/N%d" % node, "/G2"],
                                     cwd=folder, stdin=theirs, stdout=theirs,
                                     stderr=subprocess.DEVNULL)
        theirs.close()
        self.sock.setblocking(False)
        self.seen = b""
        self.state = "menu"
        self.added = []
        self.seq = 0

    def feed(self):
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

    def step(self, stop):
        """Answers what the door asks; returns False once the visit is over."""
        if self.state == "menu" and PROMPT in self.seen:
            self.seen = b""
            if stop:
                self.sock.sendall(b"q")
                self.state = "leaving"
            else:
                self.sock.sendall(b"a")
                self.state = "text"
        elif self.state == "text" and GLYPH in self.seen:
            self.seen = b""
            self.seq += 1
            self.line = "node%02d line%05d" % (self.node, self.seq)
            self.sock.sendall(self.line.encode())
            self.state = "text-enter"
        elif self.state == "text-enter" and self.line.encode() + GLYPH in self.seen:
            # Enter goes alone, after the echo: a CR that arrives with other
            # characters is taken as text.
            self.seen = b""
            self.added.append(self.line)
            self.sock.sendall(b"\r")
            self.state = "sig"
        elif self.state == "sig" and b"Signature" in self.seen and GLYPH in self.seen.split(b"Signature", 1)[1]:
            self.seen = b""
            self.sig = b"n%02d" % self.node
            self.sock.sendall(self.sig)
            self.state = "sig-enter"
        elif self.state == "sig-enter" and self.sig + GLYPH in self.seen:
            self.seen = b""
            self.sock.sendall(b"\r")
            self.state = "menu"
        return True


def records(wall):
    return [wall[i * RECORD:(i + 1) * RECORD] for i in range(10)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--nodes", type=int, default=20)
    ap.add_argument("--seconds", type=float, default=30)
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    folder = tempfile.mkdtemp(prefix="glyphwall-nodes-")
    door_folder(folder, args.nodes)
    callers = [Caller(build, folder, n) for n in range(args.nodes)]
    start = time.monotonic()
    live = {c.sock.fileno(): c for c in callers}
    while live:
        stop = time.monotonic() - start >= args.seconds
        ready, _, _ = select.select(list(live), [], [], 0.5)
        for fd in ready:
            c = live[fd]
            if not c.feed() or not c.step(stop):
                del live[fd]
        if time.monotonic() - start > args.seconds + 60:
            print("callers still connected a minute after the end", file=sys.stderr)
            return 1
    elapsed = time.monotonic() - start
    statuses = [c.proc.wait(timeout=10) for c in callers]

    added = [line for c in callers for line in c.added]
    # A caller leaves only from the menu, so every line he typed was saved.
    with open(os.path.join(folder, "GLYPHWAL.LOG"), "rb") as f:
        log = f.read().decode("cp437").split("\r\n")
    logged = [l.split(" - ", 1)[1].rstrip() for l in log if " - " in l and not l.startswith(("0", "1"))]
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        wall = f.read()

    problems = []
    if any(statuses):
        problems.append("exit statuses %r" % statuses)
    missing = [l for l in added if logged.count(l) != 1]
    if missing:
        problems.append("%d lines not in the log exactly once, e.g. %r" % (len(missing), missing[:3]))
    extra = [l for l in logged if l not in set(added)]
    if extra:
        problems.append("%d log lines nobody added" % len(extra))
    if len(wall) % RECORD or len(wall) < 10 * RECORD:
        problems.append("wall file of %d bytes" % len(wall))
    texts = [r[13:68].rstrip(b" ").decode("cp437") for r in records(wall)]
    if texts != logged[-10:]:
        problems.append("the wall is not the last ten of the log:\n  wall %r\n  log  %r" % (texts, logged[-10:]))
    for r in records(wall):
        if r[68:80] != b"\0" * 12:
            problems.append("a torn record: %r" % r)
            break

    print("nodes: %d, seconds: %.1f, lines added: %d, lines per second: %.1f, lines lost: %d"
          % (args.nodes, elapsed, len(added), len(added) / elapsed, len(missing)))
    if problems:
        print("FAILED:\n" + "\n".join(problems))
        print("folder kept: " + folder)
        return 1
    shutil.rmtree(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
