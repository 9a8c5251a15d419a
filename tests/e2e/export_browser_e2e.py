#!/usr/bin/env python3
"""The wall's web page in a real browser: a wall holding <script>, an
<img onerror>, &, quotes, colour codes and every CP437 glyph is exported by
gwadmin in a door folder with the themes that come with the door, opened in
headless chromium, and the page's text after loading is compared with the
wall line by line. No script may run: a script that ran would change the
page's title and body. The JSON listing beside it must say the same. The
picture above the lines (the wall as the menu draws it in theme 0) must
reach the browser as it stands in the file, 24 rows of at most 80 cells,
with the lines where the theme's .POS puts them.

Then a caller on a pty (his terminal a pyte screen) adds a line to a wall of
markup and CP437 glyphs in a real visit with /X: the page the door wrote,
as chromium reads it, shows cell for cell what his terminal shows at the
menu afterwards (glyph, colour, background), but for the prompt line and the
key prompt the menu writes after the wall; the line's <time> holds the
machine's form and says the moment in words.

Skipped (status 77) when chromium is not on the PATH, or python3-pyte is
not installed.

    tests/e2e/export_browser_e2e.py BUILD_DIR SOURCE_DIR
"""
import html.parser
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else \
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "testing"))
from door_folder import copy_themes, door_folder, verdict  # noqa: E402
from door_line import DEADLINE, Door, Screen, glyphwal, pty_line, pyte_or_skip  # noqa: E402

RECORD = 80

# The PC's glyphs for the bytes 1-31 and 127; the bytes 128-255 are Python's
# cp437 codec, 32-126 ASCII.
LOW_GLYPHS = "\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c" \
             "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"


def glyph(b):
    if 1 <= b <= 31:
        return LOW_GLYPHS[b - 1]
    if b == 127:
        return "\u2302"
    return bytes([b]).decode("cp437")


def shown(field):
    """What a caller sees of a stored field: the codes gone, in Unicode."""
    field = field.rstrip(b" ")
    out, i = "", 0
    while i < len(field):
        if field[i:i + 1] == b"`":
            if len(field) == 1:
                out += "`"
            i += 2
            continue
        out += glyph(field[i])
        i += 1
    return out


def record(sig, text):
    return sig.ljust(13, b" ") + text.ljust(55, b" ") + b"\0" * 12


def the_wall():
    glyphs = bytes(b for b in range(1, 256) if b != ord("`"))
    chunks = [glyphs[i:i + 55] for i in range(0, len(glyphs), 55)]
    lines = [
        (b"<script>", b"<script>document.body.innerHTML='PWNED'</script>"),
        (b"&amp;\"'", b"\"quoted\" 'single' &amp; & <b>bold</b> &#60;"),
        (b"`4Img", b"<img src=x onerror=\"document.title='PWNED'\">"),
    ] + [(b"glyphs %d" % n, c) for n, c in enumerate(chunks, 1)] + [
        (b"`1Blue", b"`4red `%white `@<u>x</u> ends`"),
    ]
    assert len(lines) == 9
    return b"\0" * RECORD + b"".join(record(s, t) for s, t in lines)


class Page(html.parser.HTMLParser):
    """The text of each line's signature and text, and every tag seen."""

    def __init__(self):
        super().__init__()
        self.tags, self.lines, self.title = [], {}, ""
        self.stack, self.classes = [], {}
        self.picture = ""
        self.cells, self.look = [[]], None   # the picture's cells: (character, foreground, background)

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        where = None
        if tag == "pre" and attrs.get("class") == "screen":
            where = ("picture", None)
        elif self.stack and self.stack[-1] == ("picture", None):
            where = ("picture", None)
            self.look = attrs.get("class", "")
        elif tag == "li":
            where = (attrs.get("id"), None)
        elif tag == "span" and self.stack and attrs.get("class") in ("sig", "text"):
            where = (self.stack[-1][0], attrs["class"])
        elif tag == "span" and self.stack:
            where = self.stack[-1]
            self.classes.setdefault(where, []).append(attrs.get("class"))
        elif self.stack:
            where = self.stack[-1]
        if tag == "title":
            where = ("title", None)
        self.stack.append(where or (None, None))

    def handle_endtag(self, tag):
        if self.stack:
            self.stack.pop()
        self.look = None

    def handle_data(self, data):
        if not self.stack:
            return
        where = self.stack[-1]
        if where == ("title", None):
            self.title += data
        elif where == ("picture", None):
            self.picture += data
            fore, back = None, 0
            for word in (self.look or "").split():
                if word[0] == "c":
                    fore = int(word[1:])
                elif word[0] == "b":
                    back = int(word[1:])
            for ch in data:
                if ch == "\n":
                    self.cells.append([])
                else:
                    self.cells[-1].append((ch, fore, back))
        elif where[0] and where[1]:
            self.lines[where] = self.lines.get(where, "") + data


def chromium_dom(browser, page, profile):
    args = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--dump-dom", "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")  # chromium refuses to run as root with its sandbox
    done = subprocess.run(args, capture_output=True, timeout=90)
    if done.returncode != 0:
        raise RuntimeError("chromium status %d: %s" % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    return done.stdout.decode("utf-8")


# pyte's colour names in ANSI order, and the PC colour number of each.
PYTE_COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
PC_OF_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def pc_cell(c):
    """A pyte cell as the PC's: a character, a foreground 0-15 and a background 0-7."""
    fore = 7 if c.fg == "default" else PC_OF_ANSI[PYTE_COLOURS.index(c.fg)]
    back = 0 if c.bg == "default" else PC_OF_ANSI[PYTE_COLOURS.index(c.bg)]
    return c.data, fore + (8 if c.bold else 0), back


def callers_picture_against_the_page(build, work, browser, problems):
    """A real visit with /X on a pty; the page against the caller's terminal."""
    pyte = pyte_or_skip()
    folder = os.path.join(work, "visit")
    os.makedirs(folder)
    door_folder(folder, SOURCE, "COM1:", "WEB CALLER")
    lines = [(b"<i>Ann</i>", b"<script>x()</script> & &amp; \"q\" 'single'"),
             (b"`@Bob", b"\xc9\xcd\xcd\xbb \xb0\xb1\xb2\xdb \xe1\xe6\xf8 `4red `%white")]
    with open(os.path.join(folder, "Wall.0"), "wb") as f:
        f.write(b"\0" * RECORD * 8 + b"".join(record(s, t) for s, t in lines))
    with open(os.path.join(folder, "SEAFLOOR.POS"), "rb") as f:
        layout = [int(n) for n in f.read().split(b"\r\n")[:10]]
    web = os.path.join(work, "visit-web")
    os.makedirs(web)
    caller = Screen(pyte.Screen(80, 25), False)
    caller.door = Door(glyphwal(build, "/N0", "/G0", "/X" + web), folder, pty_line(on_data=caller.feed))
    try:
        caller.wait_for("_\b")
        caller.send("a")
        caller.wait_for("\u2590\b")
        caller.send("mine <b>& \u2591\r")
        caller.wait_for("Signature")
        caller.wait_for("\u2590\b")
        caller.send("`!Web\r")
        caller.wait_for("_\b")                 # the wall again, with the new line
        seen = [[pc_cell(caller.screen.buffer[y][x]) for x in range(80)] for y in range(24)]
        caller.send("q")
    finally:
        status = caller.door.end()
    if status != 0:
        problems.append("the visit ended with status %s" % status)
    page = Page()
    page.feed(chromium_dom(browser, os.path.join(web, "Wall.0.html"), os.path.join(work, "visit-profile")))
    cells = [row + [(" ", None, 0)] * (80 - len(row)) for row in page.cells]
    if len(cells) != 24 or any(len(row) != 80 for row in cells):
        problems.append("the visit's page is not 24 rows of 80: %r" % page.picture)
        return
    prompt_column, prompt_row, key_column, key_row = layout[6], layout[7], layout[4], layout[5]
    differ = []
    for y in range(24):
        for x in range(80):
            if (y + 1 == prompt_row and x + 1 >= prompt_column) or (y + 1, x + 1) == (key_row, key_column):
                continue
            (ch, fore, back), (want, want_fore, want_back) = cells[y][x], seen[y][x]
            if ch != want or back != want_back or (want != " " and fore != want_fore):
                differ.append((y + 1, x + 1, cells[y][x], seen[y][x]))
    if differ:
        problems.append("the page differs from the caller's screen (row, column, page, caller): %r" % differ[:8])
    if "mine <b>& \u2591" not in "".join(ch for row in cells for ch, _, _ in row):
        problems.append("the caller's line is not in the page's picture")
    with open(os.path.join(web, "Wall.0.html"), encoding="utf-8") as f:
        written = f.read()
    when = re.search(r'<time datetime="(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):\d\dZ">'
                     r'(Mon|Tues|Wednes|Thurs|Fri|Satur|Sun)day (\d+) ([A-Z][a-z]+) (\d{4}), (\d\d):(\d\d) UTC</time>',
                     written)
    if not when or (when.group(1), int(when.group(3)), when.group(4), when.group(5)) != \
            (when.group(9), int(when.group(7)), when.group(10), when.group(11)):
        problems.append("the caller's line has no <time> in words: %r" % written[written.find("<ol"):][:600])


def main():
    build = os.path.abspath(sys.argv[1])
    browser = shutil.which("chromium")
    if not browser:
        print("SKIPPED: chromium is not on the PATH (Debian: apt-get install chromium)")
        return 77
    work = tempfile.mkdtemp(prefix="glyphwall-browser-")
    problems = []
    try:
        wall = the_wall()
        with open(os.path.join(work, "Wall.0"), "wb") as f:
            f.write(wall)
        copy_themes(work, SOURCE)
        shutil.copy(os.path.join(SOURCE, "themes", "GWT.DAT"), work)
        with open(os.path.join(work, "SEAFLOOR.POS"), "rb") as f:
            layout = [int(n) for n in f.read().split(b"\r\n")[:10]]
        web = os.path.join(work, "web")
        os.makedirs(web)
        done = subprocess.run([os.path.join(build, "gwadmin"), "export", web], cwd=work, capture_output=True,
                              timeout=DEADLINE)
        # Every file it reads is there: nothing to say but that root runs it.
        said = [line for line in done.stderr.splitlines() if not line.startswith(b"gwadmin: running as root: ")]
        if done.returncode != 0 or said:
            print("FAILED: gwadmin export: status %d, %r" % (done.returncode, done.stderr))
            return 1
        dom = chromium_dom(browser, os.path.join(web, "Wall.0.html"), os.path.join(work, "profile"))
        page = Page()
        page.feed(dom)
        # The wall's scripts would set the title or replace the body. Line 1
        # was never written: the page lists the nine others.
        if page.title != "Glyphwall - wall 0" or page.tags.count("li") != 9:
            problems.append("a script ran: title %r, %d lines" % (page.title, page.tags.count("li")))
        for tag in ("script", "img", "b", "u", "link", "iframe", "object"):
            if tag in page.tags:
                problems.append("the page grew a <%s> element" % tag)
        with open(os.path.join(web, "Wall.0.json"), encoding="utf-8") as f:
            listing = json.load(f)["lines"]
        with open(os.path.join(web, "Wall.0.html"), encoding="utf-8") as f:
            written = Page()
            written.feed(f.read())
        rows = page.picture.split("\n")
        if page.picture != written.picture or len(rows) != 24 or max(len(r) for r in rows) > 80:
            problems.append("the picture reached the browser changed, or is not 24 rows of 80: %r" % rows)
        sig_column, sig_row, text_column, text_row = layout[0:4]
        rows = [r.ljust(80) for r in rows] + [""] * 24
        for k, sig, text in ((3, "&amp;\"'", "\"quoted\" 'single' &amp; & <b>bold</b> &#60;"), (10, "Blue", "red white ")):
            if rows[sig_row + k - 2][sig_column - 1:sig_column - 1 + len(sig)] != sig \
                    or rows[text_row + k - 2][text_column - 1:text_column - 1 + len(text)] != text:
                problems.append("line %d is not where the theme puts it: %r" % (k, rows[sig_row + k - 2]))
        if "GLYPHWALL" not in page.picture.upper() and "\u2588" not in page.picture:
            problems.append("the picture holds none of the theme's art: %r" % page.picture)
        for k in range(1, 11):
            r = wall[(k - 1) * RECORD:k * RECORD]
            sig, text = shown(r[:13].replace(b"\0", b" ")), shown(r[13:68].replace(b"\0", b" "))
            if k == 1 and ("line1", "sig") not in page.lines and ("line1", "text") not in page.lines:
                sig = text = None  # never written, not listed
            got = (page.lines.get(("line%d" % k, "sig"), None if k == 1 else ""),
                   page.lines.get(("line%d" % k, "text"), None if k == 1 else ""))
            if got != (sig, text):
                problems.append("line %d shows %r, the wall holds %r" % (k, got, (sig, text)))
            entry = listing[k - 1]
            if (entry["position"], entry["signature_plain"], entry["text_plain"]) != (k, sig or "", text or ""):
                problems.append("line %d in the JSON: %r" % (k, entry))
        colours = page.classes.get(("line10", "text"))
        if colours != ["c4", "c15", "c12"]:
            problems.append("the colour codes of line 10 became %r" % colours)
        if page.classes.get(("line10", "sig")) != ["c1"] or page.classes.get(("line2", "sig")) != ["c%d" % layout[8]]:
            problems.append("signature colours %r %r" % (page.classes.get(("line10", "sig")),
                                                         page.classes.get(("line2", "sig"))))
        callers_picture_against_the_page(build, work, browser, problems)
    except (OSError, RuntimeError, ValueError, AssertionError, subprocess.TimeoutExpired) as e:
        problems.append(str(e))
    status = verdict(problems, work)
    if status == 0:
        print("export_browser_e2e: ok")
    return status


if __name__ == "__main__":
    sys.exit(main())
