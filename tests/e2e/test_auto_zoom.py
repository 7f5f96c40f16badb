#!/usr/bin/env python3
"""A left button held in the centre circle at frame rate 9 (a step every 230 ms)
zooms on by itself until the release: the size grows by a whole number of steps
of 1.2, several of them over a hold of 1.5 s; the crosshair is left out while
the zoom runs and comes back at the release; after the release nothing moves."""

import math
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

HOLD = 1.5
INTERVAL = 0.230
START_SIZE = 100.0


def window_bytes(box, pic):
    x, y, w, hgt = box
    rows = []
    for yy in range(y, y + hgt):
        i = (yy * pic.width + x) * 3
        rows.append(pic.data[i:i + w * 3])
    return b"".join(rows)


def main(program_dir):
    v = h.plain_options(Zoom_Frame_Rate=9)
    # A top-level block of 100 x 100 centred on the saved middle.
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "250", ("Top Block", "Pos Y"): "150",
              ("Top Block", "Size X"): "100", ("Top Block", "Size Y"): "100"})
    with h.Session(program_dir, "auto_zoom") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        found = s.locate_calendar("before")
        cx, cy = found["centre"]
        box = s.geometry()
        area = (box[0], box[1], box[0] + box[2], box[1] + box[3])

        s.mouse_down(cx, cy, 1)
        pressed = time.time()
        time.sleep(0.6)
        during = s.screenshot("during")
        time.sleep(max(0.0, HOLD - (time.time() - pressed)))
        s.mouse_up(1)
        held = time.time() - pressed
        time.sleep(0.5)
        after = s.screenshot("after-release")
        time.sleep(2.0)
        later = s.screenshot("two-seconds-later")
        h.check_equal(s.close(), 0, "exit code")
        saved = h.top_block(s.read("quillmer.ini"))

    steps = math.log(saved["Size X"] / START_SIZE) / math.log(1.2)
    h.log("held %.2f s: size %.6g = %.4f steps of 1.2" % (held, saved["Size X"], steps))
    h.check(abs(steps - round(steps)) < 1e-6, "the size grows by whole steps of 1.2 (%.6f)" % steps)
    n = round(steps)
    # One step at the press and one per tick while held; the timer may run late
    # on a busy machine but never early.
    most = 1 + int(held / INTERVAL) + 1
    h.check(4 <= n <= most, "steps while held %.2f s: %d, expected 4 to %d" % (held, n, most))
    h.check_equal(saved["Size Y"], saved["Size X"], "square after zooming")
    # About the centre: the middle of the block stays at the middle.
    for c, p in (("Centre X", "Pos X"), ("Centre Y", "Pos Y")):
        h.check_close(saved[p] + saved["Size X"] / 2, saved[c], "block middle stays at the centre", tol=1e-9)

    h.check_equal(during.count(h.MAGENTA, area), 0, "no crosshair while the zoom runs (%s)" % during.path)
    h.check(after.count(h.MAGENTA, area) > 160, "the crosshair is back after the release (%s)" % after.path)
    h.check(window_bytes(box, after) == window_bytes(box, later),
            "the calendar does not change after the release (%s, %s)" % (after.path, later.path))


if __name__ == "__main__":
    sys.exit(h.run(main))
