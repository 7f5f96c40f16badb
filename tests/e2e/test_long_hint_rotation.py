#!/usr/bin/env python3
"""Long run: the hint line moves on once the clock's minute has moved by two or
more since the program started, and only at a repaint: the first repaint after
that still draws the old hint, the one after it the next hint. The hint's box
is measured on the bottom edge of the calendar; the first two hints differ in
length, so their boxes differ in width."""

import datetime
import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

TILE = (200, 120, 40)


def hint_width(s, label, row_y, x0, x1):
    pic = s.screenshot(label)
    return sum(1 for x in range(x0, x1) if pic.pixel(x, row_y) == h.AQUA)


def minutes_apart(a, b):
    return abs(a - b)


def main(program_dir):
    v = h.plain_options(Hints=1, Bitmapped_Background=1)
    # The smallest top-level block, under the crosshair, clear of the hint line.
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "275", ("Top Block", "Pos Y"): "175",
              ("Top Block", "Size X"): "50", ("Top Block", "Size Y"): "50"})
    with h.Session(program_dir, "long_hint_rotation") as s:
        v[("Options", "Background Bitmap File")] = s.path("tile.bmp")
        s.write("tile.bmp", h.bmp(8, 8, lambda x, y: TILE))
        s.write("quillmer.ini", h.make_ini(v))
        # Start well inside a minute, so that the minute of the start is known.
        # The program also repaints by itself, a minute after the start and at
        # each quarter-hour: starting a few seconds into the minute, and not two
        # minutes before a quarter-hour, keeps those repaints away from the
        # moments checked below, just after the minute turns.
        while not (5 <= datetime.datetime.now().second <= 45 and (datetime.datetime.now().minute + 2) % 15 != 0):
            time.sleep(1)
        started = datetime.datetime.now().minute
        s.start()
        h.check_equal(datetime.datetime.now().minute, started, "the start fitted in its minute")
        pic = s.screenshot("start")
        gx, gy, gw, gh = s.geometry()
        found = h.find_crosshair(pic, h.MAGENTA, (gx, gy, gx + gw, gy + gh))
        h.check(found is not None, "a crosshair is drawn")
        cx, cy = found[:2]
        # The bottom row of the paint box, down the tiles at its left edge.
        row = pic.row(cy - 95)
        x0 = cx - 95
        while x0 > 0 and row[x0 - 1] == TILE:
            x0 -= 1
        col = pic.column(x0 + 2)
        y = cy
        while col[y + 1] == TILE:
            y += 1
        first = hint_width(s, "first", y, gx, gx + gw)
        h.check(first > 100, "a hint box on the bottom edge (%d pixels)" % first)

        widths = []
        # A repaint one minute on keeps the hint.
        while minutes_apart(datetime.datetime.now().minute, started) < 1:
            time.sleep(1)
        if minutes_apart(datetime.datetime.now().minute, started) == 1:
            s.key("shift+Left")
            widths.append(("one minute on", hint_width(s, "one-minute-on", y, gx, gx + gw), first))
        while minutes_apart(datetime.datetime.now().minute, started) < 2:
            time.sleep(1)
        s.key("shift+Right")
        widths.append(("first repaint two minutes on", hint_width(s, "two-minutes-on", y, gx, gx + gw), first))
        s.key("shift+Left")
        second = hint_width(s, "next-repaint", y, gx, gx + gw)
        s.key("shift+Right")
        widths.append(("a repaint after the change", hint_width(s, "after-change", y, gx, gx + gw), second))
        h.check_equal(s.close(), 0, "exit code")

    h.log("hint box widths: first %d, then %r, second hint %d" % (first, widths, second))
    h.check(second > first, "the second hint is longer than the first: %d against %d" % (second, first))
    for what, got, want in widths:
        h.check_equal(got, want, "hint box width at %s" % what)


if __name__ == "__main__":
    sys.exit(h.run(main))
