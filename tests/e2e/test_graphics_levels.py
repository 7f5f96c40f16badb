#!/usr/bin/env python3
"""The three graphics levels, read from the colours of a screenshot of the same
view: Minimal draws grey outlines and nothing filled; 2D fills the blocks with
the block colour under a silver band; 3D adds grey shadows and the white edge
of a message line that holds text. Every level is also driven through all five
level jumps, and the program must keep running."""

import datetime
import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

YELLOW = (255, 255, 0)
SILVER = (192, 192, 192)
GREY = (128, 128, 128)
WHITE = (255, 255, 255)

# Graphics level, whether it fills (yellow and silver), whether a white edge shows.
LEVELS = [(0, False, False), (1, True, False), (2, True, True)]


def counts(s, label):
    pic = s.screenshot(label)
    gx, gy, gw, gh = s.geometry()
    # The calendar area: below the menu bar, above the bottom panel.
    found = {YELLOW: 0, SILVER: 0, GREY: 0, WHITE: 0}
    for y in range(gy + 30, gy + gh - 60):
        base = y * pic.width
        for x in range(gx + 3, gx + gw - 3):
            i = (base + x) * 3
            p = tuple(pic.data[i:i + 3])
            if p in found:
                found[p] += 1
    return found


def main(program_dir):
    nxt = datetime.date.today().year + 1
    june = (nxt, 6, -1, -1, -1)
    results = {}
    failures = []
    for level, fills, white_edge in LEVELS:
        v = h.plain_options(Graphics_Level=level)
        v.update(h.view_on(june, 1200))
        with h.Session(program_dir, "graphics_level_%d" % level) as s:
            s.write("quillmer.ini", h.make_ini(v))
            s.write("quillmer.dat", h.dat_line(june, "a message in June"))
            s.start()
            c = counts(s, "months")
            results[level] = c
            h.log("graphics level %d: %r" % (level, c))
            if (c[YELLOW] > 0) != fills or (c[SILVER] > 0) != fills:
                failures.append("level %d: block colour %d and silver %d pixels, filled expected: %s"
                                % (level, c[YELLOW], c[SILVER], fills))
            if c[GREY] == 0:
                failures.append("level %d: no grey outlines" % level)
            if (c[WHITE] > 0) != white_edge:
                failures.append("level %d: %d white pixels, a white edge expected: %s" % (level, c[WHITE], white_edge))
            for key in ("ctrl+y", "ctrl+m", "ctrl+d", "ctrl+h", "ctrl+q"):
                s.key(key)
                s.settle(0.3)
                s.screenshot("after-" + key)
                h.check(s.running(), "level %d: the program runs after %s" % (level, key))
            h.check_equal(s.close(), 0, "exit code")
    if not failures and results[2][GREY] <= results[1][GREY]:
        failures.append("3D shows no more grey than 2D (shadows): %d against %d" % (results[2][GREY], results[1][GREY]))
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
