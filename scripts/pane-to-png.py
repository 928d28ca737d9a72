#!/usr/bin/env python3
"""Draws a `tmux capture-pane -p -e -N` capture as a picture.

    pane-to-png.py CAPTURE.txt OUT.png [--cell WxH] [--columns N]

Each cell becomes W by H pixels (4x8 by default): the half blocks the
terminal output uses are drawn as blocks, any other character as its
background. Cells with the terminal's default background are dark grey;
rows are filled out to N columns (tmux leaves off trailing blank cells).
The picture is written as PPM and turned into PNG by ImageMagick's convert.
"""
import subprocess
import sys

DEFAULT_BG = (24, 24, 24)
DEFAULT_FG = (204, 204, 204)
BASE16 = [(0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205), (229, 229, 229),
          (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def xterm256(n):
    if n < 16:
        return BASE16[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[n // 6 % 6], steps[n % 6])
    level = 8 + 10 * (n - 232)
    return (level, level, level)


def sgr(params, state):
    fg, bg = state
    codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg = None, None
        elif c in (38, 48) and i + 1 < len(codes):
            if codes[i + 1] == 2 and i + 4 < len(codes):
                colour = tuple(codes[i + 2:i + 5])
                i += 4
            elif codes[i + 1] == 5 and i + 2 < len(codes):
                colour = xterm256(codes[i + 2])
                i += 2
            else:
                colour = None
            if c == 38:
                fg = colour
            else:
                bg = colour
            i += 1
        elif c == 39:
            fg = None
        elif c == 49:
            bg = None
        elif 30 <= c <= 37:
            fg = BASE16[c - 30]
        elif 40 <= c <= 47:
            bg = BASE16[c - 40]
        elif 90 <= c <= 97:
            fg = BASE16[c - 90 + 8]
        elif 100 <= c <= 107:
            bg = BASE16[c - 100 + 8]
        i += 1
    return fg, bg


def parse(text):
    rows = []
    state = (None, None)
    for line in text.split("\n"):
        cells = []
        i = 0
        while i < len(line):
            ch = line[i]
            if ch == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and not ("@" <= line[j] <= "~"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    state = sgr(line[i + 2:j], state)
                i = j + 1
                continue
            cells.append((ch, state[0], state[1]))
            i += 1
        rows.append(cells)
    while rows and not rows[-1]:
        rows.pop()
    return rows


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    cw, ch = 4, 8
    columns = 0
    options = argv[3:]
    while len(options) >= 2:
        if options[0] == "--cell":
            cw, ch = (int(v) for v in options[1].split("x"))
        elif options[0] == "--columns":
            columns = int(options[1])
        else:
            sys.stderr.write(__doc__)
            return 2
        options = options[2:]
    with open(argv[1], encoding="utf-8") as f:
        rows = parse(f.read())
    width = max([columns] + [len(r) for r in rows])
    pixels = bytearray()
    for cells in rows:
        cells = cells + [(" ", None, None)] * (width - len(cells))
        top, bottom = bytearray(), bytearray()
        for glyph, fg, bg in cells:
            fg = fg or DEFAULT_FG
            bg = bg or DEFAULT_BG
            upper, lower = {"\u2580": (fg, bg), "\u2584": (bg, fg), "\u2588": (fg, fg)}.get(glyph, (bg, bg))
            top += bytes(upper) * cw
            bottom += bytes(lower) * cw
        pixels += bytes(top) * (ch // 2) + bytes(bottom) * (ch - ch // 2)
    header = b"P6 %d %d 255\n" % (width * cw, len(rows) * ch)
    subprocess.run(["convert", "ppm:-", argv[2]], input=header + bytes(pixels), check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
