#!/usr/bin/env python3
"""Draws the four themes that come with the door: themes/<NAME>.ANS and .POS.

    tools/draw_themes.py            rewrite all four
    tools/draw_themes.py SEAFLOOR   rewrite one

Each picture is painted on an 80 x 48 pixel canvas (two pixels per text cell,
shown with the half blocks) with a layer of characters on top (shades, box
lines, labels). The encoder writes CP437 bytes and ANSI sequences that the
door's own interpreter and any BBS terminal understand alike: every row
starts with an explicit ESC[row;colH, colours are always ESC[i;3f;4bm with all
three numbers, and the last cell of row 24 is never written, so the cursor
can never scroll the picture.
"""
import math
import os
import random
import sys

COLS, ROWS = 80, 24
PROMPT_REACH = 72  # the prompt line's questions, fields and eraser stay within this

# The PC palette order: colour number -> ANSI index.
ANSI_INDEX = [0, 4, 2, 6, 1, 5, 3, 7]

LABELS = [("A", "Add a line"), ("C", "Colours"), ("G", "Game"), ("other", "Leave")]
LABEL_GAP = 2


def labels_width():
    return sum(len(k) + 3 + len(w) for k, w in LABELS) + LABEL_GAP * (len(LABELS) - 1)


class Layout:
    FIELDS = ["SigColumn", "SigRow", "TextColumn", "TextRow", "KeyColumn", "KeyRow",
              "PromptColumn", "PromptRow", "SigColour", "TextColour"]

    def __init__(self, **values):
        for name in self.FIELDS:
            setattr(self, name, values[name])

    def pos_bytes(self):
        return "".join("%d\r\n" % getattr(self, n) for n in self.FIELDS).encode("ascii")


BUILT_IN = Layout(SigColumn=6, SigRow=9, TextColumn=22, TextRow=9, KeyColumn=71, KeyRow=20,
                  PromptColumn=9, PromptRow=22, SigColour=11, TextColour=3)


class Picture:
    def __init__(self, layout):
        self.layout = layout
        self.px = [[0] * COLS for _ in range(ROWS * 2)]  # pixel colours 0-15
        self.cells = {}  # (row, col) 1-based -> (byte, fore, back)

    # --- pixels (x 0-79, y 0-47) ---
    def pset(self, x, y, colour):
        if 0 <= x < COLS and 0 <= y < ROWS * 2:
            self.px[y][x] = colour

    def prect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.pset(x, y, colour)

    def sprite(self, x0, y0, rows, palette, mirror=False):
        """rows: strings of palette keys; '.' or ' ' is transparent."""
        for dy, line in enumerate(rows):
            if mirror:
                line = line[::-1]
            for dx, key in enumerate(line):
                if key not in ". ":
                    self.pset(x0 + dx, y0 + dy, palette[key])

    # --- characters (row 1-24, col 1-80) ---
    def put(self, row, col, ch, fore, back=0):
        if 1 <= row <= ROWS and 1 <= col <= COLS:
            self.cells[(row, col)] = (ch if isinstance(ch, int) else ord(ch), fore, back)

    def text(self, row, col, s, fore, back=0):
        for i, ch in enumerate(s):
            self.put(row, col + i, ch, fore, back)

    def box(self, top, left, bottom, right, fore, double=True, back=0):
        h, v, tl, tr, bl, br = (205, 186, 201, 187, 200, 188) if double else \
                               (196, 179, 218, 191, 192, 217)
        for c in range(left + 1, right):
            self.put(top, c, h, fore, back)
            self.put(bottom, c, h, fore, back)
        for r in range(top + 1, bottom):
            self.put(r, left, v, fore, back)
            self.put(r, right, v, fore, back)
        self.put(top, left, tl, fore, back)
        self.put(top, right, tr, fore, back)
        self.put(bottom, left, bl, fore, back)
        self.put(bottom, right, br, fore, back)

    def blank(self, row, col0, col1):
        """Forces cells back to black, over pixels and characters alike."""
        for c in range(col0, min(col1, COLS) + 1):
            self.cells[(row, c)] = (32, 7, 0)
            self.px[2 * row - 2][c - 1] = 0
            self.px[2 * row - 1][c - 1] = 0

    def menu_labels(self, key_colour, word_colour, bracket_colour=8):
        """The menu keys, ending just left of the key prompt."""
        lay = self.layout
        col = lay.KeyColumn - 3 - labels_width()
        self.blank(lay.KeyRow, col - 1, lay.KeyColumn + 1)
        for i, (key, word) in enumerate(LABELS):
            self.put(lay.KeyRow, col, "[", bracket_colour)
            self.text(lay.KeyRow, col + 1, key, key_colour)
            self.put(lay.KeyRow, col + 1 + len(key), "]", bracket_colour)
            self.text(lay.KeyRow, col + 3 + len(key), word, word_colour)
            col += len(key) + 3 + len(word) + LABEL_GAP
        self.put(lay.KeyRow, lay.KeyColumn - 2, 175, bracket_colour)  # >> pointing at the prompt

    def keep_wall_free(self):
        """The ten lines, the key prompt and the prompt line are drawn on black."""
        lay = self.layout
        for i in range(10):
            self.blank(lay.SigRow + i, lay.SigColumn, lay.SigColumn + 12)
            self.blank(lay.TextRow + i, lay.TextColumn, lay.TextColumn + 54)
        self.blank(lay.KeyRow, lay.KeyColumn, lay.KeyColumn)
        self.blank(lay.PromptRow, lay.PromptColumn, lay.PromptColumn + PROMPT_REACH)
        self.blank(ROWS, COLS, COLS)

    # --- the cells the encoder writes ---
    def cell(self, row, col):
        if (row, col) in self.cells:
            return self.cells[(row, col)]
        top = self.px[2 * row - 2][col - 1]
        bottom = self.px[2 * row - 1][col - 1]
        if top == bottom:
            return (32, 7, top) if top < 8 else (219, top, 0)
        if bottom < 8:
            return (223, top, bottom)
        if top < 8:
            return (220, bottom, top)
        return (223, top, bottom & 7)  # two bright halves: the lower one dims


def colour_seq(fore, back):
    assert 0 <= fore < 16 and 0 <= back < 8
    intensity = 1 if fore >= 8 else 0
    return "\x1b[%d;%d;%dm" % (intensity, 30 + ANSI_INDEX[fore & 7], 40 + ANSI_INDEX[back])


def encode(pic):
    out = bytearray()
    cur = None  # (fore, back) the terminal has now
    for row in range(1, ROWS + 1):
        cells = [pic.cell(row, c) for c in range(1, COLS + 1)]
        if row == ROWS:
            assert cells[COLS - 1][0] == 32 and cells[COLS - 1][2] == 0, \
                "row 24 column 80 must stay empty"
        line = bytearray()
        at = None  # where the cursor stands in this row; None: not placed yet
        col = 1
        while col <= COLS:
            if row == ROWS and col == COLS:
                break
            # A run of empty black cells is jumped over, not written: the screen
            # was cleared to black before the art is shown.
            run = col
            while run <= COLS and cells[run - 1][0] == 32 and cells[run - 1][2] == 0:
                run += 1
            if run > COLS:
                break
            if run > col and (run - col >= 6 or at != col):
                col = run
                continue
            if at != col:
                line += ("\x1b[%d;%dH" % (row, col)).encode("ascii")
            ch, fore, back = cells[col - 1]
            need = (fore, back)
            if ch == 32 and cur is not None and cur[1] == back:
                need = cur  # a blank only shows its background
            if ch == 219 and cur is not None and cur[0] == fore:
                need = cur  # a full block only shows its foreground
            if need != cur:
                line += colour_seq(*need).encode("ascii")
                cur = need
            assert ch >= 32 and ch != 0x60 and ch != 127, "byte %d at %d,%d" % (ch, row, col)
            line.append(ch)
            col += 1
            at = col if col <= COLS else None
        if line:
            out += line + b"\r\n"
    out += colour_seq(7, 0).encode("ascii") + b"\r\n"
    return bytes(out)


# ---------------------------------------------------------------- the font

FONT = {
    "G": [".#####.", "##.....", "##.####", "##...##", ".#####."],
    "L": ["##.....", "##.....", "##.....", "##.....", "#######"],
    "Y": ["##...##", ".##.##.", "..###..", "...#...", "...#..."],
    "P": ["######.", "##...##", "######.", "##.....", "##....."],
    "H": ["##...##", "##...##", "#######", "##...##", "##...##"],
    "W": ["##...##", "##...##", "##.#.##", "#######", ".##.##."],
    "A": [".#####.", "##...##", "#######", "##...##", "##...##"],
}


def draw_word(pic, word, x0, y0, colour_of_row, shadow, scale_y=2):
    """Block letters, each font row two pixels tall; a shadow down and right."""
    lit = set()
    x = x0
    for letter in word:
        glyph = FONT[letter]
        for gy, line in enumerate(glyph):
            for gx, key in enumerate(line):
                if key == "#":
                    for sy in range(scale_y):
                        lit.add((x + gx, y0 + gy * scale_y + sy))
        x += len(glyph[0]) + 1
    for (px, py) in lit:
        if (px + 1, py + 1) not in lit:
            pic.pset(px + 1, py + 1, shadow)
    for (px, py) in lit:
        pic.pset(px, py, colour_of_row(py - y0))
    return x - 1


# ---------------------------------------------------------------- GLYPHWAL

def glyphwal():
    lay = BUILT_IN
    pic = Picture(lay)
    # Title: white at the top of each letter cooling through light cyan to cyan.
    ramp = [15, 15, 11, 11, 11, 3, 3, 3, 3, 3]
    width = 9 * 8 - 1
    x0 = (COLS - width) // 2
    draw_word(pic, "GLYPHWALL", x0, 2, lambda y: ramp[y], 1)
    # A glint of shade under the title, like light on a wet wall.
    for c in range(x0 + 1, x0 + width + 1):
        pic.put(7, c, 176 if (c % 3) else 177, 1)
    pic.text(7, 25, " the last ten lines on this board ", 9)
    pic.put(7, 24, 180, 1)
    pic.put(7, 59, 195, 1)

    # The frame of the wall.
    top, bottom, left, right = lay.SigRow - 1, lay.SigRow + 10, 3, 79
    pic.box(top, left, bottom, right, 9)
    for r in range(top + 1, bottom):
        pic.put(r, 2, 221, 1)   # a dim echo of the frame on both sides
        pic.put(r, 80, 222, 1)
        pic.put(r, lay.TextColumn - 2, 179, 8)  # between signature and text
    pic.put(top, lay.TextColumn - 2, 209, 9)
    pic.put(bottom, lay.TextColumn - 2, 207, 9)
    pic.text(top, 7, " signed ", 11)
    pic.text(top, 24, " written ", 11)
    pic.menu_labels(key_colour=15, word_colour=3)
    # Footer: a strip of glyph blocks fading out both ways.
    shades = [176, 177, 178, 219]
    for c in range(1, COLS):
        d = min(c - 1, COLS - 1 - c)
        pic.put(24, c, shades[min(d // 6, 3)], 1 if (c // 4) % 2 else 9)
    pic.text(24, 31, " Glyphwall  1.0b ", 11)
    pic.put(24, 30, 180, 9)
    pic.put(24, 48, 195, 9)
    pic.keep_wall_free()
    return pic


# ---------------------------------------------------------------- SEAFLOOR

SEAFLOOR_LAYOUT = Layout(SigColumn=6, SigRow=9, TextColumn=22, TextRow=9, KeyColumn=72, KeyRow=19,
                         PromptColumn=4, PromptRow=21, SigColour=14, TextColour=11)

FISH = [
    "t....bbbb...",
    "tt.bbBBBBbb.",
    "tttbbBBBBbwe",
    "tt.bbBBBBbb.",
    "t....bbbb...",
]
SMALL_FISH = [
    "t.bbb.",
    "ttbbBe",
    "t.bbb.",
]
SHELL = [
    ".w.w.w.",
    "wpwpwpw",
    ".wpppw.",
    "..ppp..",
]
STARFISH = [
    "...r...",
    "..rrr..",
    "rrrRrrr",
    ".rrrrr.",
    ".rr.rr.",
    "r.....r",
]
CRAB = [
    ".rr.......rr.",
    "r..r.e.e.r..r",
    ".rr.rRRRr.rr.",
    "....RRRRR....",
    "...r.r.r.r...",
]


def seaweed(pic, base_x, top_y, phase, colours=(2, 10)):
    for y in range(top_y, 48):
        sway = int(round(1.2 * math.sin((y + phase) / 2.6)))
        x = base_x + sway
        pic.pset(x, y, colours[0])
        pic.pset(x + 1, y, colours[1] if (y + phase) % 5 else colours[0])
        if (y + phase) % 7 == 0:  # a leaf
            pic.pset(x + 2 if sway >= 0 else x - 1, y, colours[1])
            pic.pset(x + 2 if sway >= 0 else x - 1, y - 1, colours[0])


def seafloor():
    lay = SEAFLOOR_LAYOUT
    pic = Picture(lay)
    rnd = random.Random(11)
    # Water, lit from the surface and darkening with depth.
    pic.prect(0, 0, 79, 11, 1)
    for x in range(80):
        pic.pset(x, 0, 9 if (x // 3) % 3 else 11)
        if (x + 1) % 6 in (0, 1):
            pic.pset(x, 1, 9)
    for r, shade in ((6, 178), (7, 177), (8, 176)):
        for c in range(1, 81):
            if shade != 176 or rnd.random() < 0.55:
                pic.put(r, c, shade, 1)
    # Light falling through the water.
    for start in (8, 30, 57):
        for r in range(2, 6):
            c = start + (r - 2) * 2
            pic.put(r, c, 176, 3, 1)
            pic.put(r, c + 1, 176, 3, 1)
    # Fish.
    pic.sprite(12, 4, FISH, {"t": 6, "b": 6, "B": 14, "w": 15, "e": 0})
    pic.sprite(48, 2, FISH, {"t": 4, "b": 4, "B": 12, "w": 15, "e": 0}, mirror=True)
    for (x, y) in ((33, 7), (40, 4), (41, 9)):
        pic.sprite(x, y, SMALL_FISH, {"t": 3, "b": 3, "B": 11, "e": 0})
    pic.sprite(68, 6, SMALL_FISH, {"t": 5, "b": 5, "B": 13, "e": 0}, mirror=True)
    # Bubbles rising from the fish.
    for (r, c, ch) in ((4, 26, "o"), (3, 27, 248), (2, 26, 249), (3, 47, "o"), (2, 46, 248)):
        pic.put(r, c, ch, 11, 1)
    # Kelp along both edges, rooted in the sand.
    seaweed(pic, 0, 14, 0)
    seaweed(pic, 2, 24, 4, (2, 2))
    seaweed(pic, 76, 16, 3)
    seaweed(pic, 78, 26, 6, (2, 2))
    # The sea floor: sand in three bands, shells and a crab.
    for y in range(42, 48):
        for x in range(80):
            wave = 42 + (1 if math.sin(x / 5.0) > 0.3 else 0)
            if y >= wave:
                pic.pset(x, y, 6)
    for r in (22, 23, 24):
        for c in range(1, 81):
            top = pic.px[2 * r - 2][c - 1]
            if top == 6 and rnd.random() < (0.25 if r == 22 else 0.45):
                pic.put(r, c, (176, 177)[rnd.random() < 0.3], 14, 6)
    pic.sprite(16, 44, SHELL, {"w": 15, "p": 13})
    pic.sprite(58, 43, STARFISH, {"r": 12, "R": 14})
    pic.sprite(34, 42, CRAB, {"r": 12, "R": 4, "e": 15})
    pic.sprite(70, 45, SHELL, {"w": 14, "p": 12})
    for (r, c, ch) in ((22, 9, 248), (23, 46, 250), (24, 27, 248), (23, 53, 250)):
        pic.put(r, c, ch, 7, 6)
    # A few deep-water bubbles beside the wall.
    for r, c in ((10, 20), (13, 4), (15, 20), (17, 4)):
        pic.put(r, c, 250, 1)
    pic.menu_labels(key_colour=14, word_colour=11)
    pic.keep_wall_free()
    return pic


# ---------------------------------------------------------------- BRICKWAL

BRICKWAL_LAYOUT = Layout(SigColumn=6, SigRow=7, TextColumn=22, TextRow=7, KeyColumn=72, KeyRow=18,
                         PromptColumn=5, PromptRow=20, SigColour=15, TextColour=7)


def brickwal():
    lay = BRICKWAL_LAYOUT
    pic = Picture(lay)
    rnd = random.Random(7)
    course = 3  # two pixel rows of brick, one of mortar
    brick_len = 8
    mortar = 8
    for y in range(48):
        k = y // course
        if y % course == course - 1:
            pic.prect(0, y, 79, y, mortar)
            continue
        offset = (brick_len // 2) * (k % 2)
        for x in range(80):
            if (x + offset) % brick_len == 0:
                pic.pset(x, y, mortar)
            else:
                n = (x + offset) // brick_len
                hue = (4, 4, 6, 4, 4, 4, 6)[(n * 5 + k * 3) % 7]
                pic.pset(x, y, hue)
    # Weathering: some brick faces are speckled.
    for r in range(1, 25):
        for c in range(1, 81):
            top = pic.px[2 * r - 2][c - 1]
            bottom = pic.px[2 * r - 1][c - 1]
            if top == bottom and top in (4, 6) and rnd.random() < 0.3:
                pic.put(r, c, rnd.choice((176, 176, 177)), 12 if top == 4 else 14, top)
    # A slate board hung on the wall, in a wooden frame.
    top, bottom, left, right = lay.SigRow - 2, lay.PromptRow + 1, 3, 78
    for r in range(top, bottom + 1):
        pic.blank(r, left, right)
    pic.box(top, left, bottom, right, 6)
    for r in range(top + 1, bottom):
        pic.put(r, right + 1, 219, 8)  # the board's shadow on the bricks
    for c in range(left + 1, right + 2):
        under = pic.px[2 * bottom + 1][c - 1]
        pic.put(bottom + 1, c, 219 if under >= 8 else 223, 8, under if under < 8 else 0)
    pic.text(top, 32, " THE  BRICK  WALL ", 14, 0)
    pic.put(top, 31, 181, 6)
    pic.put(top, 50, 198, 6)
    # Nails holding the board.
    pic.put(top, left + 6, 254, 7, 0)
    pic.put(top, right - 6, 254, 7, 0)
    # Chalk dust and a ledge line above the menu.
    for c in range(left + 2, right - 1):
        pic.put(lay.KeyRow - 1, c, 196 if c % 9 else 250, 8)
    pic.menu_labels(key_colour=15, word_colour=7)
    # A spray tag low on the bricks.
    for i, ch in enumerate("~kilroy~"):
        c = 61 + i
        under = pic.px[2 * 23 - 1][c - 1]
        pic.put(23, c, ch, 10, under if under < 8 else 0)
    pic.keep_wall_free()
    return pic


# ---------------------------------------------------------------- REDBONE

REDBONE_LAYOUT = Layout(SigColumn=6, SigRow=8, TextColumn=22, TextRow=8, KeyColumn=72, KeyRow=20,
                        PromptColumn=8, PromptRow=22, SigColour=12, TextColour=7)

SKULL = [
    "....hhhhhhhh....",
    "..hhhhhhhhhhhh..",
    ".hhhhhhhhhhhhhh.",
    "hhhhhhhhhhhhhhhh",
    "hhkkkkhhhhkkkkhh",
    "hhkkkkhhhhkkkkhh",
    "hhhkkhhhhhhkkhhh",
    ".hhhhhhhkhhhhhh.",
    "..hhhhhkkkhhhh..",
    "...hhhhhhhhhh...",
    "...hkhkhkhkhkh..",
    "...dddddddddd...",
]


def bone_h(pic, x0, x1, y, light=12, dark=4):
    """A bone lying across, four pixels tall with a knob at each end."""
    for x in range(x0 + 2, x1 - 1):
        pic.pset(x, y + 1, light)
        pic.pset(x, y + 2, dark)
    for x in (x0, x0 + 1, x1 - 1, x1):
        pic.pset(x, y, light)
        pic.pset(x, y + 1, light)
        pic.pset(x, y + 2, dark)
        pic.pset(x, y + 3, dark)
    pic.pset(x0 + 1, y, 0)
    pic.pset(x1 - 1, y + 3, 0)


def bone_v(pic, x, y0, y1, light=12, dark=4):
    """A bone standing up, two columns wide with wider knobs."""
    for y in range(y0 + 2, y1 - 1):
        pic.pset(x, y, light)
        pic.pset(x + 1, y, dark)
    for y in (y0, y0 + 1, y1 - 1, y1):
        pic.pset(x - 1, y, light)
        pic.pset(x, y, light)
        pic.pset(x + 1, y, dark)
        pic.pset(x + 2, y, dark)


def bone_diag(pic, x0, y0, length, direction, light=12, dark=4, run=3):
    """A bone falling one pixel every `run` columns, in `direction` (1 right, -1 left)."""
    for i in range(length):
        x = x0 + direction * i
        y = y0 + i // run
        pic.pset(x, y, light)
        pic.pset(x, y + 1, dark)
        pic.pset(x + direction, y + 1, dark)
    for (x, y) in ((x0, y0), (x0 + direction * (length - 1), y0 + (length - 1) // run)):
        pic.prect(x - 1, y - 1, x + 1, y, light)
        pic.prect(x - 1, y + 1, x + 1, y + 1, dark)


def redbone():
    lay = REDBONE_LAYOUT
    pic = Picture(lay)
    # Skull and crossbones at the top, the crossed bones' ends just above the wall.
    bone_diag(pic, 20, 0, 40, 1)
    bone_diag(pic, 59, 0, 40, -1)
    pic.sprite(32, 0, SKULL, {"h": 12, "d": 4, "k": 0})
    # Loose bones to both sides of it.
    bone_h(pic, 2, 17, 2)
    bone_h(pic, 5, 14, 8)
    bone_h(pic, 62, 77, 2)
    bone_h(pic, 65, 74, 8)
    pic.text(7, 35, "R E D B O N E", 15)
    # The wall between two standing bones, a row of bones lying along its foot.
    foot_y = (lay.SigRow + 10) * 2 - 2
    for x0 in range(0, 80, 20):
        bone_h(pic, x0 + 1, x0 + 18, foot_y)
    bone_v(pic, 1, (lay.SigRow - 2) * 2, foot_y - 1)
    bone_v(pic, 77, (lay.SigRow - 2) * 2, foot_y - 1)
    # A heap of bones at the foot of the screen.
    heap = [(0, 15, 44), (13, 30, 46), (26, 41, 44), (40, 57, 46), (52, 66, 44), (63, 78, 45)]
    for (x0, x1, y) in heap:
        bone_h(pic, x0, x1, y)
    for c in range(1, lay.PromptColumn):
        pic.put(lay.PromptRow, c, 177 if c % 2 else 176, 4)
    pic.menu_labels(key_colour=12, word_colour=7)
    pic.put(lay.KeyRow, lay.KeyColumn - 2, 175, 4)
    pic.keep_wall_free()
    return pic


THEMES = {"SEAFLOOR": seafloor, "BRICKWAL": brickwal, "GLYPHWAL": glyphwal, "REDBONE": redbone}


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "..", "themes")
    names = argv[1:] or list(THEMES)
    for name in names:
        pic = THEMES[name]()
        with open(os.path.join(out_dir, name + ".ANS"), "wb") as f:
            f.write(encode(pic))
        with open(os.path.join(out_dir, name + ".POS"), "wb") as f:
            f.write(pic.layout.pos_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
