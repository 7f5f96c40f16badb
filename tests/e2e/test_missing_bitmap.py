#!/usr/bin/env python3
"""A bitmapped background whose file is gone: every pass paints the
background colour, so that pans leave no trails of earlier frames in the
window's buffer. After two clicks the picture is the one a fresh start at the
same view draws."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h


# Below the calendar: the date/time panel and the edit line, whose caret blinks.
PANEL_H = 70


def calendar_area(s):
    """The window's rectangle (x0, y0, x1, y1) on the screen above the panel."""
    gx, gy, gw, gh = s.geometry()
    return gx, gy, gx + gw, gy + gh - PANEL_H


def main(program_dir):
    v = h.plain_options(Bitmapped_Background=1)
    with h.Session(program_dir, "missing_bitmap") as s:
        v[("Options", "Background Bitmap File")] = s.path("gone.bmp")
        # The four years in the middle of the box, with room around them.
        v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
                  ("Top Block", "Pos X"): "150", ("Top Block", "Pos Y"): "80",
                  ("Top Block", "Size X"): "300", ("Top Block", "Size Y"): "240"})
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        box = calendar_area(s)
        first = s.screenshot("first-pass")
        h.check(first.count(h.AQUA, box) > 1000, "the background colour is painted at the first pass")
        cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        # Two clicks away from the centre pan the calendar twice.
        s.click(cx - 120, cy - 60)
        s.settle()
        s.click(cx + 40, cy + 90)
        s.settle()
        s.wait_stable()
        panned = s.screenshot("after-two-clicks")
        h.check_equal(s.close(), 0, "exit code")

        # The same view drawn afresh: no earlier frame can show in it.
        s.start()
        fresh = s.screenshot("fresh-start-same-view")
        h.check_equal(s.close(), 0, "exit code")
        x0, y0, x1, y1 = box
        differing = [(x, y) for y in range(y0, y1, 2) for x in range(x0, x1, 2)
                     if panned.pixel(x, y) != fresh.pixel(x, y)]
        h.check(len(differing) < 20, "after two clicks the picture is the fresh one's: %d sampled pixels differ, "
                "first at %r (%s, %s)" % (len(differing), differing[:3], panned.path, fresh.path))


if __name__ == "__main__":
    sys.exit(h.run(main))
