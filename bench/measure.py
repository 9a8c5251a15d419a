#!/usr/bin/env python3
"""Every performance figure of the door and install, each beside its target.

What waiting costs (the door at the menu and in the line editor with a remote
caller who sends nothing, install's menu in a pseudo-terminal), the output
road's throughput and the sysop view's cost (Google Benchmark programs), the
time from start to the first full wall screen (local and remote), the rate at
which a 2 MB theme art reaches a caller on a pty beside cat's rate for the
same file through the same kind of pty, the peak memory of a visit that
adds a line, with the bundled themes, with a 4 MB art file and with a 4 MB
word list, on a shared wall the first wall screen with 1,000 small packets
waiting beside the time with one, the first wall screen with 10,000 packets
waiting beside a minimal reader of them, the peak memory with the journal at
its cap or 1,000 or 10,000 packets waiting, and gwadmin list and the history
page's first screen on a 1 GB log beside a 1 MB one. --only picks figures.

    bench/measure.py BUILD_DIR [--results DIR] [--seconds 3] [--runs 10] [--only FIGURES]

BUILD_DIR is a build configured with -DGLYPHWALL_BENCH=ON (bench/run.sh makes
one). --results names a folder where bench/run.sh left the benchmarks' JSON
output; without it the benchmarks are run here. Every wait has a deadline;
every process started is stopped and every temporary folder removed on the
way out. Exit status 0 when every figure meets its target.
"""
import argparse
import contextlib
import json
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "testing"))
from door_folder import GLYPH, PROMPT, door_folder  # noqa: E402
import ftn_packet  # noqa: E402
from door_line import DEADLINE, ON_LINE, Door, glyphwal, pty_line, socket_pair_line, tcp_line  # noqa: E402

# The signature question, then the editor's cursor in its field.
SIGNATURE_FIELD = re.compile(b"Signature.*" + re.escape(GLYPH), re.S)
ROWS, COLUMNS = 25, 80

SETTLE = 0.5              # after the prompt, before an idle measurement starts
QUIET = 0.2               # no output for this long: the screen is drawn
MEGABYTE = 1024 * 1024


# A measurement that could not be made (the program did not show what was
# awaited): what the line's waits raise too.
Failure = AssertionError


# ---------------------------------------------------------------- processes

class Children:
    """Every process started here, so that none outlives the script."""

    def __init__(self):
        self.procs = []

    def start(self, *args, **kwargs):
        proc = subprocess.Popen(*args, **kwargs)
        self.procs.append(proc)
        return proc

    def stop(self, proc, grace=3.0):
        """Ends one child: it may already be leaving; then SIGTERM, then SIGKILL."""
        for sig in (None, signal.SIGTERM, signal.SIGKILL):
            if proc.poll() is not None:
                break
            if sig is not None:
                try:
                    proc.send_signal(sig)
                except ProcessLookupError:
                    pass
            try:
                proc.wait(timeout=grace)
            except subprocess.TimeoutExpired:
                continue
        if proc in self.procs:
            self.procs.remove(proc)

    def stop_all(self):
        for proc in list(self.procs):
            self.stop(proc, grace=1.0)


def tasks(pid):
    return [os.path.join("/proc", str(pid), "task", t) for t in os.listdir("/proc/%d/task" % pid)]


def cpu_seconds(pid):
    """CPU time of every thread of the process.

    /proc/<pid>/stat's utime+stime count in clock ticks (10 ms): over three
    seconds one tick alone is 0.33% of a core, so a target of 0.1% could never
    be told apart from zero. The scheduler's run time (schedstat, in
    nanoseconds) is exact; the ticks are the fallback where it is missing."""
    total = 0.0
    for task in tasks(pid):
        try:
            with open(os.path.join(task, "schedstat")) as f:
                total += int(f.read().split()[0]) / 1e9
                continue
        except (FileNotFoundError, IndexError, ValueError):
            pass
        with open(os.path.join(task, "stat")) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def context_switches(pid):
    """Voluntary switches of every thread: each is the program going to sleep,
    so one wake-up. Involuntary ones are the machine taking the CPU away (a
    pty's kernel worker after every write, other load), not wake-ups; they
    are counted apart and shown without a target."""
    voluntary = involuntary = 0
    for task in tasks(pid):
        with open(os.path.join(task, "status")) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches"):
                    voluntary += int(line.split()[1])
                elif line.startswith("nonvoluntary_ctxt_switches"):
                    involuntary += int(line.split()[1])
    return voluntary, involuntary


# ---------------------------------------------------------------- door folders

CALLER = "BENCH CALLER"   # the drop file's caller on every visit measured here


def remote_door(children, folder, options=("/N0",)):
    """The door with a remote caller on the inherited line: a socket pair as its
    standard input and output, as a BBS hands a native door its caller."""
    door = Door(glyphwal(BUILD, *options), folder, socket_pair_line(), popen=children.start)
    return door.proc, door.line, door.started


def in_pty(children, argv, folder):
    """A program on a pseudo-terminal of 80 x 25 as its controlling terminal."""
    door = Door(argv, folder, pty_line(ROWS, COLUMNS), stderr=ON_LINE, controlling=True,
                env=dict(os.environ, TERM="xterm-256color"), popen=children.start)
    return door.proc, door.line, door.started


def leave(children, proc, line, key=b"q"):
    """Asks the program to end as a caller or sysop would, then makes sure it did."""
    try:
        line.send(key)
    except OSError:
        pass
    children.stop(proc)
    line.close()


# ---------------------------------------------------------------- figures

RESULTS = []   # (what, figure text, target text, passed or None)


def report(what, figure, target, passed):
    RESULTS.append((what, figure, target, passed))
    verdict = "" if passed is None else ("PASS" if passed else "OVER")
    print("  %-44s %-22s %-20s %s" % (what, figure, target, verdict), flush=True)


def report_failure(what, error):
    RESULTS.append((what, "", "", False))
    print("  %-44s FAILED: %s" % (what, error), flush=True)


def idle_cost(proc, line, seconds):
    """CPU share and wake-ups per second of a process left waiting.

    The process and this script run on different CPUs: otherwise every time it
    writes, the reader woken by its output preempts it, and those involuntary
    switches would be counted as its own wake-ups."""
    mine = os.sched_getaffinity(0)
    if len(mine) >= 2:
        theirs = min(mine)
        os.sched_setaffinity(proc.pid, {theirs})
        os.sched_setaffinity(0, mine - {theirs})
    try:
        return idle_cost_measured(proc, line, seconds)
    finally:
        os.sched_setaffinity(0, mine)


def idle_cost_measured(proc, line, seconds):
    line.read_for(SETTLE)
    cpu0, (woke0, taken0), t0 = cpu_seconds(proc.pid), context_switches(proc.pid), time.monotonic()
    # Reading what it sends keeps it from ever blocking on a full line.
    line.read_for(seconds)
    cpu1, (woke1, taken1), t1 = cpu_seconds(proc.pid), context_switches(proc.pid), time.monotonic()
    if proc.poll() is not None:
        raise Failure("it ended while waiting (status %s)" % proc.returncode)
    elapsed = t1 - t0
    return (cpu1 - cpu0) / elapsed, (woke1 - woke0) / elapsed, (taken1 - taken0) / elapsed


def report_idle(what, share, wakeups, preempted, wakeup_target, cpu_target=0.001):
    report(what + ": CPU", "%.4f%% of a core" % (share * 100), "< %g%%" % (cpu_target * 100), share < cpu_target)
    report(what + ": wake-ups", "%.1f /s" % wakeups, "<= about %g /s" % wakeup_target,
           wakeups <= wakeup_target * 1.1)
    report(what + ": preempted", "%.1f /s" % preempted, "(no target)", None)


def measure_idle(children, seconds):
    print("What waiting costs (%g s each)" % seconds)
    with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
        door_folder(folder, REPO, "COM1:", CALLER)
        for what, keys, awaited in (("door at the menu", None, PROMPT),
                                    ("door in the line editor", b"a", GLYPH)):
            try:
                proc, line, _ = remote_door(children, folder)
                try:
                    line.wait_for(PROMPT, why="the menu's prompt")
                    if keys:
                        line.clear()
                        line.send(keys)
                        line.wait_for(awaited, why="the line editor's cursor")
                    report_idle(what, *idle_cost(proc, line, seconds), 1)
                finally:
                    # Enter ends the editor with nothing typed, then q leaves.
                    leave(children, proc, line, b"\rq" if keys else b"q")
            except Failure as e:
                report_failure(what, e)
        what = "install's menu"
        try:
            proc, line, _ = in_pty(children, [os.path.join(BUILD, "install")], folder)
            try:
                line.wait_for(b"Configuration Menu", why="install's menu")
                # Its menu steps its colours ten times a second, each step a
                # write to the terminal: ten times the door's wake-ups, and
                # the room a loaded machine needs over their cost (0.1% when idle).
                report_idle(what, *idle_cost(proc, line, seconds), 10, cpu_target=0.005)
            finally:
                leave(children, proc, line, b"\x1b")
        except Failure as e:
            report_failure(what, e)


def benchmark_json(name, results):
    """A Google Benchmark program's results: from run.sh's folder, else run here."""
    if results:
        path = os.path.join(results, name + ".json")
        if os.path.exists(path):
            with open(path) as f:
                return json.load(f)["benchmarks"]
    out = subprocess.run([os.path.join(BUILD, "bench", name), "--benchmark_format=json"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300, check=True)
    return json.loads(out.stdout)["benchmarks"]


def wait_cost_output(results):
    """wait_cost's report: from run.sh's folder, else run here."""
    path = os.path.join(results or "", "wait_cost.txt")
    if results and os.path.exists(path):
        with open(path) as f:
            return f.read()
    return subprocess.run([os.path.join(BUILD, "bench", "wait_cost")], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60).stdout.decode()


def measure_benchmarks(results):
    print("Output and the sysop's view (Google Benchmark)")
    try:
        for b in benchmark_json("output_bench", results):
            if b["name"] == "BM_ArtThroughSendText":
                rate = b["bytes_per_second"] / MEGABYTE
                report("SendText -> ShowLocal", "%.1f MB/s" % rate, ">= 50 MB/s", rate >= 50)
    except (subprocess.SubprocessError, OSError, KeyError, ValueError) as e:
        report_failure("SendText -> ShowLocal", e)
    try:
        for b in benchmark_json("terminal_view_bench", results):
            time_us = b["real_time"] / {"ns": 1e3, "us": 1.0, "ms": 1e-3}[b["time_unit"]]
            name = b["name"].replace("BM_", "terminal view ")
            report(name + ": time", "%.1f us" % time_us, "(no target)", None)
            if "bytes_per_refresh" in b:
                sent = b["bytes_per_refresh"]
                if b["name"] == "BM_OneCellRefresh":
                    report(name + ": bytes", "%.1f" % sent, "< 32", sent < 32)
                else:
                    report(name + ": bytes", "%.0f" % sent, "(no target)", None)
    except (subprocess.SubprocessError, OSError, KeyError, ValueError) as e:
        report_failure("terminal view", e)
    try:
        out = wait_cost_output(results)
        found = re.search(r"cpu share ([0-9.]+)%.*?([0-9.]+) voluntary switches/s", out)
        if not found:
            raise Failure("unreadable output: %r" % out)
        share = float(found.group(1))
        report("wait cost (WaitForInput, 1 s ticks): CPU", "%.4f%% of a core" % share, "< 1%", share < 1)
        report("wait cost: wake-ups", "%s /s" % found.group(2), "(no target)", None)
    except (subprocess.SubprocessError, OSError, Failure) as e:
        report_failure("wait cost", e)


def first_screen_local(children, folder):
    """A local visit draws on the sysop's terminal in one write per refresh: the
    wall is drawn once the status bar's "Mins:" and the menu's labels have come
    and nothing more follows."""
    proc, line, start = in_pty(children, [os.path.join(BUILD, "glyphwal"), "/N0"], folder)
    try:
        line.wait_for(b"Mins: ", b"Leave", b"_", why="the wall with its menu")
        drawn = line.wait_quiet(QUIET)
        return drawn - start
    finally:
        leave(children, proc, line)


def first_screen_remote(children, folder):
    proc, line, start = remote_door(children, folder)
    try:
        return line.wait_for(PROMPT, why="the menu's prompt") - start
    finally:
        leave(children, proc, line)


def measure_start(children, runs):
    print("From start to the first full wall screen (median of %d runs)" % runs)
    for what, port, run in (("local visit (sysop's terminal)", "COM0:", first_screen_local),
                            ("remote caller (inherited line)", "COM1:", first_screen_remote)):
        try:
            with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                door_folder(folder, REPO, port, CALLER)
                times = [run(children, folder) for _ in range(runs)]
            ms = statistics.median(times) * 1000
            report(what, "%.1f ms" % ms, "(no target)", None)
        except Failure as e:
            report_failure(what, e)


def peak_kilobytes(pid):
    """VmHWM: the high-water mark of the program's own memory, in kB; None once
    it has ended (a zombie has no memory figures left). The child's ru_maxrss
    would not do: exec keeps the larger of the old and new figures, so it
    starts at this script's size."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return None


class PeakMemory:
    """The door's high-water mark, read while it runs: after every step of the
    visit and just before it is asked to leave. A mark never falls, so the last
    reading taken while the door lives is its peak until then."""

    def __init__(self, proc):
        self.proc, self.kilobytes = proc, None

    def sample(self):
        kb = peak_kilobytes(self.proc.pid)
        if kb is not None:
            self.kilobytes = max(self.kilobytes or 0, kb)

    def megabytes(self):
        if self.kilobytes is None:
            raise Failure("the door's memory could not be read while it ran")
        return self.kilobytes / 1024


def wait_child(proc, limit=DEADLINE):
    """True when the child ended within the limit."""
    try:
        proc.wait(timeout=limit)
        return True
    except subprocess.TimeoutExpired:
        return False


def big_art_theme(folder, megabytes, with_ff=False):
    """Theme 1, BIG: `megabytes` MB of art as art packs draw it (colour, block
    glyphs, CR LF), laid out like the built-in theme; with_ff: a 0xFF (CP437's
    no-break space, which telnet doubles) in every row. Returns the art's bytes."""
    row = (b"\x1b[0;1;34;40m" + b"\xdb\xb2\xb1\xb0" * 14 + b"\x1b[0;37;40m" + b"Glyphwall  bench " * 2
           + b"\r\n")
    if with_ff:
        row = row.replace(b"  bench", b"\xff bench")
    art = b"\x1b[2J\x1b[1;1H" + row * (int(megabytes * MEGABYTE) // len(row))
    with open(os.path.join(folder, "BIG.ANS"), "wb") as f:
        f.write(art)
    with open(os.path.join(folder, "GLYPHWAL.POS"), "rb") as src, \
            open(os.path.join(folder, "BIG.POS"), "wb") as dst:
        dst.write(src.read())
    with open(os.path.join(folder, "GWT.DAT"), "wb") as f:
        f.write(b"0 GLYPHWAL\r\n1 BIG\r\n")
    return art


def visit_adding_a_line(children, folder, argv):
    """A remote visit that adds a line and leaves; the door's peak memory in MB."""
    text, signature = b"bench line", b"bn"
    proc, line, _ = remote_door(children, folder, argv)
    peak = PeakMemory(proc)
    try:
        line.wait_for(PROMPT, why="the menu's prompt", limit=60)
        for send, awaited, why in ((b"a", [GLYPH], "the line editor"),
                                   (text, [text + GLYPH], "the echo of the line"),
                                   (b"\r", [SIGNATURE_FIELD], "the signature field"),
                                   (signature, [signature + GLYPH], "the echo of the signature"),
                                   (b"\r", [PROMPT], "the menu after adding")):
            peak.sample()
            line.clear()
            # Each key goes alone after what it answers.
            line.send(send)
            line.wait_for(*awaited, why=why)
        peak.sample()
        line.send(b"q")
        if not wait_child(proc):
            raise Failure("the door did not leave after q")
        if proc.returncode != 0:
            raise Failure("the door ended with status %d" % proc.returncode)
    finally:
        leave(children, proc, line, b"")
    with open(os.path.join(folder, "Wall.0"), "rb") as f:
        if text not in f.read():
            raise Failure("the line is not on the wall")
    return peak.megabytes()


def big_word_list(folder, megabytes):
    """BADWORDS.TXT of `megabytes` MB: half a million words and more, none of
    them in the line the visit adds."""
    words, size, i = [], 0, 0
    while size < megabytes * MEGABYTE:
        word = b"zq%07d\r\n" % i
        words.append(word)
        size += len(word)
        i += 1
    with open(os.path.join(folder, "BADWORDS.TXT"), "wb") as f:
        f.write(b"".join(words))


def measure_memory(children):
    print("Peak memory (read while the door runs)")
    for what, art_megabytes, words_megabytes in (("remote visit that adds a line", None, None),
                                                 ("the same with a 4 MB theme art", 4, None),
                                                 ("the same with a 4 MB word list", None, 4)):
        try:
            with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                door_folder(folder, REPO, "COM1:", CALLER)
                argv = ["/N0"]
                if art_megabytes:
                    big_art_theme(folder, art_megabytes)
                    argv.append("/G1")
                if words_megabytes:
                    big_word_list(folder, words_megabytes)
                mb = visit_adding_a_line(children, folder, argv)
            report(what, "%.1f MB" % mb, "< 8 MB", mb < 8)
        except Failure as e:
            report_failure(what, e)


# ---------------------------------------------------------------- a shared wall

FTN_SETTINGS = """address = 99:99/1.1
uplink = 99:99/1
password = doorpw
inbound = {folder}/in
outbound = {folder}/out
bbs = Bench BBS
area.0 = GLYPHWALL
"""
POINT_FOLDER = "out/00630001.pnt"   # the door's point, 99:99/1.1, in the tosser's outbound
TOSSER, POINT, PEER = (99, 99, 1, 0), (99, 99, 1, 1), (99, 99, 3, 0)
JOURNAL_CAP = 5000                   # the entries a journal keeps at most


def shared_wall_folder(folder, packets=0, journal=False):
    """A door folder whose wall 0 is shared, with `packets` small packets
    queued for the door (one line each, as a tosser left them after a day
    away) and, when `journal`, a journal at its cap of the widest lines."""
    door_folder(folder, REPO, "COM1:", CALLER)
    with open(os.path.join(folder, "GLYPHWAL.FTN"), "w") as f:
        f.write(FTN_SETTINGS.format(folder=folder))
    os.makedirs(os.path.join(folder, "in"))
    os.makedirs(os.path.join(folder, POINT_FOLDER))
    os.makedirs(os.path.join(folder, "out", "packets"))
    now = int(time.time())
    flow = []
    for i in range(packets):
        path = os.path.join(folder, "out", "packets", "%08x.pkt" % i)
        with open(path, "wb") as f:
            when = now - packets + i
            line = ftn_packet.wall_line(PEER, POINT, 0x10000 + i, "peer%d" % (i % 100),
                                        "waiting line %05d from a peer" % i, when, "Peer BBS")
            f.write(ftn_packet.packet(TOSSER, POINT, "doorpw", [line], when))
        flow.append("^" + path + "\r\n")
    if flow:
        with open(os.path.join(folder, POINT_FOLDER, "00000001.flo"), "w") as f:
            f.write("".join(flow))
    if journal:
        # Every field as wide as the door keeps it: an 80-byte MSGID, a
        # 13-byte signature, a 54-byte text, a 79-byte board name.
        rows = []
        for i in range(JOURNAL_CAP):
            msgid = ("99:99/3 %08x " % i).ljust(80, "m")
            rows.append("%d\tf\t%s\t%s\t%s\t%s\r\n" % (now - JOURNAL_CAP + i, msgid, ("s%d" % i).ljust(13, "s"),
                                                      ("journal line %d" % i).ljust(54, "t"), "B" * 79))
        with open(os.path.join(folder, "Wall.0.JNL"), "w") as f:
            f.write("".join(rows))


def measure_shared_wall(children, runs):
    print("A shared wall with mail waiting (median of %d runs, each in a fresh folder)" % runs)
    starts = {}
    for packets in (1, 1000):
        what = "first wall screen, %d packet%s waiting" % (packets, "" if packets == 1 else "s")
        try:
            times = []
            for _ in range(runs):
                with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                    shared_wall_folder(folder, packets=packets)
                    times.append(first_screen_remote(children, folder))
                    if os.listdir(os.path.join(folder, POINT_FOLDER)):
                        raise Failure("the packets were not all picked up")
            starts[packets] = statistics.median(times)
            target = "(the reference)" if packets == 1 else "<= 10 x one packet's"
            passed = None if packets == 1 else starts[packets] <= 10 * starts[1]
            report(what, "%.1f ms" % (starts[packets] * 1000), target, passed)
        except Failure as e:
            report_failure(what, e)
    measure_many_packets(children, max(3, runs // 2))
    print("Peak memory of a visit on a shared wall that adds a line")
    for what, packets, journal in (("with the journal at its cap", 0, True),
                                   ("with 1,000 packets waiting", 1000, False),
                                   ("with 10,000 packets waiting", 10000, False)):
        try:
            with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                shared_wall_folder(folder, packets=packets, journal=journal)
                mb = visit_adding_a_line(children, folder, ["/N0"])
            report(what, "%.1f MB" % mb, "< 8 MB", mb < 8)
        except Failure as e:
            report_failure(what, e)
def minimal_reader(folder):
    """Seconds a minimal reader takes for the packets the flow file names:
    it reads the flow file, then opens, reads and removes each packet."""
    flow = os.path.join(folder, POINT_FOLDER, "00000001.flo")
    start = time.monotonic()
    with open(flow) as f:
        names = [line.strip()[1:] for line in f if line.strip()]
    for name in names:
        with open(name, "rb") as packet:
            packet.read()
        os.unlink(name)
    os.unlink(flow)
    return time.monotonic() - start


def measure_many_packets(children, runs, packets=10000):
    """The first wall screen with `packets` waiting beside a minimal reader of
    the same packets, in turns, each in a fresh folder."""
    what = "first wall screen, %d packets waiting" % packets
    try:
        door_times, reader_times = [], []
        for _ in range(runs):
            with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                shared_wall_folder(folder, packets=packets)
                reader_times.append(minimal_reader(folder))
            with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
                shared_wall_folder(folder, packets=packets)
                door_times.append(first_screen_remote(children, folder))
                if os.listdir(os.path.join(folder, POINT_FOLDER)):
                    raise Failure("the packets were not all picked up")
        door, reader = statistics.median(door_times), statistics.median(reader_times)
        report("a minimal reader of %d packets" % packets, "%.1f ms" % (reader * 1000), "(reference)", None)
        report(what, "%.1f ms (%.2fx)" % (door * 1000, door / reader), "<= 2 x the reader's", door <= 2 * reader)
    except Failure as e:
        report_failure(what, e)


# ---------------------------------------------------------------- gwadmin

def grow_log(folder, megabytes):
    """Puts `megabytes` MB of old entries, as years of callers leave them,
    before what the log holds now."""
    path = os.path.join(folder, "GLYPHWAL.LOG")
    with open(path, "rb") as f:
        newest = f.read()
    entry = (b"01-01-2020 - 08:00:00 - Conversation 0 - OLD CALLER\r\n"
             b"Old  - a line from long ago \r\n \r\n")
    chunk = entry * (MEGABYTE // len(entry))
    with open(path + ".new", "wb") as f:
        for _ in range(megabytes):
            f.write(chunk)
        f.write(newest)
    os.replace(path + ".new", path)


@contextlib.contextmanager
def small_and_big_logs(children):
    """Two door folders, a line added in each, their logs then grown to 1 MB
    and to 1 GB: (the small one, the big one)."""
    with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as small, \
            tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as big:
        for folder, megabytes in ((small, 1), (big, 1024)):
            door_folder(folder, REPO, "COM1:", CALLER)
            visit_adding_a_line(children, folder, ["/N0"])
            grow_log(folder, megabytes)
        yield small, big


def time_admin_list(folder):
    start = time.monotonic()
    done = subprocess.run([os.path.join(BUILD, "gwadmin"), "list"], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        raise Failure("gwadmin list ended with status %d: %s" % (done.returncode, done.stderr.decode().strip()))
    if CALLER.encode() not in done.stdout:
        raise Failure("gwadmin list did not name the line's writer")
    return seconds


def measure_admin_list(children, runs):
    print("gwadmin list on a 1 GB log beside a 1 MB one (median of %d)" % runs)
    what = "gwadmin list, 1 GB log against 1 MB"
    if not os.access(os.path.join(BUILD, "gwadmin"), os.X_OK):
        report_failure(what, "no gwadmin in %s" % BUILD)
        return
    try:
        with small_and_big_logs(children) as (small, big):
            small_times, big_times = [], []
            for _ in range(runs):
                # In turns, so both see the same machine.
                small_times.append(time_admin_list(small))
                big_times.append(time_admin_list(big))
        small_ms, big_ms = statistics.median(small_times) * 1000, statistics.median(big_times) * 1000
        report("gwadmin list, 1 MB log", "%.1f ms" % small_ms, "(reference)", None)
        report("gwadmin list, 1 GB log", "%.1f ms" % big_ms, "<= 3 x the 1 MB log's", big_ms <= 3 * small_ms)
    except (Failure, OSError, subprocess.SubprocessError) as e:
        report_failure(what, e)


# ---------------------------------------------------------------- the history

HISTORY_KEYS = b"back to the wall"   # the page's last row, drawn after its lines


def history_page(line):
    """Presses H at the menu; the seconds until the history's first page is
    whole, then Q and the menu again."""
    line.clear()
    sent = time.monotonic()
    line.send(b"h")
    shown = line.wait_for(HISTORY_KEYS, why="the history's first page") - sent
    if b"bench line" not in line.seen:
        raise Failure("the history's first page does not show the newest line")
    line.clear()
    line.send(b"q")
    line.wait_for(PROMPT, why="the wall after the history")
    return shown


def measure_history(children, runs):
    print("The history page's first screen (H at the menu) on a 1 GB log beside a 1 MB one (median of %d)" % runs)
    what = "history page, 1 GB log against 1 MB"
    doors = []
    try:
        with small_and_big_logs(children) as (small, big):
            for folder in (small, big):
                proc, line, _ = remote_door(children, folder)
                doors.append((proc, line))
                line.wait_for(PROMPT, why="the menu's prompt", limit=60)
            times = ([], [])
            for _ in range(runs):
                # In turns, so both see the same machine.
                for (_, line), measured in zip(doors, times):
                    measured.append(history_page(line))
        small_ms, big_ms = (statistics.median(t) * 1000 for t in times)
        report("history page, 1 MB log", "%.1f ms" % small_ms, "(reference)", None)
        report("history page, 1 GB log", "%.1f ms" % big_ms, "<= 3 x the 1 MB log's", big_ms <= 3 * small_ms)
    except (Failure, OSError, subprocess.SubprocessError) as e:
        report_failure(what, e)
    finally:
        for proc, line in doors:
            leave(children, proc, line)


def timed_read(children, argv, folder, done, limit=60, line=None, cpu_at_exit=False):
    """Runs argv with `line` (a raw pty unless given) as its standard input and
    output and reads the caller's end until done(bytes seen) holds. Returns
    (bytes, seconds from the first byte to the last, CPU seconds of the program
    by then; with cpu_at_exit, of its whole run once it has ended, the door
    sent "q" to leave)."""
    door = Door(argv, folder, line or pty_line(raw=True), popen=children.start)
    proc, master = door.proc, door.line.fd
    got, tail, first, last = 0, b"", None, None
    deadline = time.monotonic() + limit
    try:
        while not done(got, tail):
            left = deadline - time.monotonic()
            if left <= 0:
                raise Failure("%s did not finish its output in %d s" % (os.path.basename(argv[0]), limit))
            ready, _, _ = select.select([master], [], [], left)
            if not ready:
                continue
            try:
                data = os.read(master, 1 << 16)
            except OSError:
                data = b""
            if not data:
                raise Failure("%s closed the line after %d bytes" % (os.path.basename(argv[0]), got))
            now = time.monotonic()
            first = first or now
            last = now
            got += len(data)
            tail = (tail + data)[-64:]
        cpu = cpu_seconds(proc.pid)
        if cpu_at_exit:
            # The whole run's CPU, counted by the kernel once the program has
            # ended: a program that ends by itself (cat) may be gone from /proc.
            try:
                os.write(master, b"q")
            except OSError:
                pass
            cpu = cpu_at_end(proc)
        return got, last - first, cpu
    finally:
        try:
            os.write(master, b"q")
        except OSError:
            pass
        children.stop(proc)
        door.line.close()


def cpu_at_end(proc, limit=DEADLINE):
    """The user and system CPU seconds of a child once it has ended (its
    rusage), waiting at most `limit` seconds; a Failure after that."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid == proc.pid:
            proc.returncode = os.waitstatus_to_exitcode(status)
            return usage.ru_utime + usage.ru_stime
        time.sleep(0.01)
    raise Failure("%d did not end within %d s" % (proc.pid, limit))


def measure_output(children, runs):
    print("Output to a caller on a pty: a 2 MB theme art beside cat of the same file (median of %d)" % runs)
    what = "door's rate against cat's"
    try:
        with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
            door_folder(folder, REPO, "COM1:", CALLER)
            art = big_art_theme(folder, 2)
            # The door sends the art without its line ends, then the wall and the prompt.
            art_sent = len(art) - art.count(b"\r\n") * 2
            door_argv = [os.path.join(BUILD, "glyphwal"), "/N0", "/G1"]
            cat_argv = ["cat", os.path.join(folder, "BIG.ANS")]
            door_rates, cat_rates, door_cpu = [], [], []
            for _ in range(runs):
                # Side by side, in turns, so both see the same machine.
                got, seconds, _ = timed_read(children, cat_argv, folder, lambda n, t: n >= len(art))
                cat_rates.append(got / seconds / MEGABYTE)
                got, seconds, cpu = timed_read(children, door_argv, folder,
                                               lambda n, t: n >= art_sent and PROMPT in t)
                door_rates.append(got / seconds / MEGABYTE)
                door_cpu.append(cpu)
        door, cat = statistics.median(door_rates), statistics.median(cat_rates)
        report("cat through the pty", "%.1f MB/s" % cat, "(reference)", None)
        report("door through the pty", "%.1f MB/s" % door, ">= half of cat's", door >= cat / 2)
        report("door's CPU for the whole visit so far", "%.0f ms" % (statistics.median(door_cpu) * 1000),
               "(no target)", None)
    except Failure as e:
        report_failure(what, e)


def telnet_bytes(data):
    """What a telnet client reads as the caller's bytes: IAC IAC is one 0xFF."""
    return data.replace(b"\xff\xff", b"\xff")


def measure_output_socket(children, runs):
    print("Output to a caller on a socket: a 16 MB theme art (0xFF in every row) beside cat of the same file,")
    print("  on a socket pair (plain bytes) and on TCP over the loopback (telnet: every 0xFF doubled): CPU per MB")
    print("  of art (the door's whole visit, cat's whole run) and the rate, median of %d rounds in turns" % runs)
    try:
        with tempfile.TemporaryDirectory(prefix="glyphwall-bench-") as folder:
            door_folder(folder, REPO, "COM1:", CALLER)
            art = big_art_theme(folder, 16, with_ff=True)
            art_mb = len(art) / MEGABYTE
            art_sent = len(art) - art.count(b"\r\n") * 2
            ffs = art.count(b"\xff")
            door_argv = [os.path.join(BUILD, "glyphwal"), "/N0", "/G1"]
            cat_argv = ["cat", os.path.join(folder, "BIG.ANS")]
            for name, make_line, extra in (("socket pair", socket_pair_line, 0), ("telnet", tcp_line, ffs)):
                door_rates, cat_rates, door_cpu, cat_cpu = [], [], [], []
                for _ in range(runs):
                    got, seconds, cpu = timed_read(children, cat_argv, folder, lambda n, t: n >= len(art),
                                                   line=make_line(), cpu_at_exit=True)
                    cat_rates.append(got / seconds / MEGABYTE)
                    cat_cpu.append(cpu / art_mb)
                    got, seconds, cpu = timed_read(children, door_argv, folder,
                                                   lambda n, t: n >= art_sent + extra and PROMPT in t,
                                                   line=make_line(), cpu_at_exit=True)
                    # The art's own bytes: a doubled 0xFF is one byte of art.
                    door_rates.append((got - extra) / seconds / MEGABYTE)
                    door_cpu.append(cpu / art_mb)
                door, cat = statistics.median(door_rates), statistics.median(cat_rates)
                door_ms, cat_ms = statistics.median(door_cpu) * 1000, statistics.median(cat_cpu) * 1000
                report("cat's CPU per MB, %s" % name, "%.2f ms" % cat_ms, "(reference)", None)
                report("door's CPU per MB, %s" % name, "%.2f ms (%.1fx cat)" % (door_ms, door_ms / cat_ms),
                       "<= 3 x cat's", door_ms <= 3 * cat_ms)
                report("cat on the %s" % name, "%.1f MB/s" % cat, "(reference)", None)
                report("door on the %s" % name, "%.1f MB/s (%.2f of cat)" % (door, door / cat), ">= 200 MB/s",
                       door >= 200)
    except Failure as e:
        report_failure("door's CPU and rate on a socket", e)


def main():
    global BUILD
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("build")
    ap.add_argument("--results", help="folder with the benchmarks' JSON output")
    ap.add_argument("--seconds", type=float, default=3.0)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--only", action="append", metavar="FIGURES",
                    help="only these figures (idle, benchmarks, start, output, output_socket, memory, "
                         "shared_wall, admin_list, history); may be given again")
    args = ap.parse_args()
    BUILD = os.path.abspath(args.build)
    for program in ("glyphwal", "install"):
        if not os.access(os.path.join(BUILD, program), os.X_OK):
            print("measure.py: no %s in %s" % (program, BUILD), file=sys.stderr)
            return 2
    children = Children()
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        print("%-46s %-22s %-20s" % ("", "figure", "target"))
        figures = [
            ("idle", lambda: measure_idle(children, args.seconds)),
            ("benchmarks", lambda: measure_benchmarks(args.results)),
            ("start", lambda: measure_start(children, args.runs)),
            ("output", lambda: measure_output(children, max(3, args.runs // 2))),
            ("output_socket", lambda: measure_output_socket(children, max(3, args.runs // 2))),
            ("memory", lambda: measure_memory(children)),
            ("shared_wall", lambda: measure_shared_wall(children, args.runs)),
            ("admin_list", lambda: measure_admin_list(children, args.runs)),
            ("history", lambda: measure_history(children, args.runs)),
        ]
        unknown = set(args.only or []) - {name for name, _ in figures}
        if unknown:
            print("measure.py: no figures named %s" % ", ".join(sorted(unknown)), file=sys.stderr)
            return 2
        for name, measure in figures:
            if not args.only or name in args.only:
                measure()
    finally:
        children.stop_all()
    over = [r[0] for r in RESULTS if r[3] is False]
    print("All figures within their targets." if not over else "Over target or failed: " + ", ".join(over))
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
