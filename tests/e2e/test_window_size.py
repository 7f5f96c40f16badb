#!/usr/bin/env python3
"""The main window cannot be made smaller than 410 x 171: a resize below the
minimum snaps back in the offending direction only. After every resize the edit
line spans the bottom panel less 3 pixels each side and the date/time panel is
centred on the window's width. Through all the resizing
the calendar keeps its place relative to the middle, so a message entered
afterwards lands on the day that was at the middle before; the last place and
size are the ones saved."""

import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

MIN_W, MIN_H = 410, 171

# Requested size, size the window must end with.
RESIZES = [
    ((300, 100), (MIN_W, MIN_H)),
    ((300, 400), (MIN_W, 400)),
    ((700, 100), (700, MIN_H)),
    ((409, 170), (MIN_W, MIN_H)),
    ((MIN_W, MIN_H), (MIN_W, MIN_H)),
    ((740, 560), (740, 560)),
    ((200, 600), (MIN_W, 600)),
    ((742, 540), (742, 540)),
]


def wait_size(s, want, timeout=5.0):
    deadline = time.time() + timeout
    got = None
    while time.time() < deadline:
        got = s.geometry()[2:]
        if got == want:
            return got
        time.sleep(0.1)
    return got


def bottom_layout(s, label):
    """Where the edit line and the date/time panel lie across the bottom panel (57
    pixels high): the first and last pixel that differ from the panel's own colour
    in a row through each of them, relative to the window's left edge."""
    pic = s.screenshot(label)
    gx, gy, gw, gh = s.geometry()
    top = gy + gh - 57
    panel = pic.pixel(gx + 1, top + 1)

    def extent(y):
        xs = [x - gx for x in range(gx, gx + gw) if pic.pixel(x, y) != panel]
        return (xs[0], xs[-1]) if xs else None
    return extent(top + 12), extent(top + 30), gw


def main(program_dir):
    v = h.plain_options()
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, 6000))
    key = (yr, mth, day, -1, -1)
    with h.Session(program_dir, "window_size") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        wrong = []
        for (w, hgt), want in RESIZES:
            s.x("xdotool", "windowsize", s.wid, str(w), str(hgt))
            got = wait_size(s, want)
            h.log("asked %dx%d, got %dx%d" % (w, hgt, got[0], got[1]))
            if got != want:
                wrong.append("asked %dx%d: expected %dx%d, got %dx%d" % (w, hgt, want[0], want[1], got[0], got[1]))
            s.settle(0.4)
            edit, panel, gw = bottom_layout(s, "%dx%d" % got)
            # The edit line spans the bottom panel less 3 pixels each side; the
            # date/time panel (205 wide) is centred on the window's width.
            if edit != (3, gw - 4):
                wrong.append("at %dx%d the edit line spans %r, expected %r" % (got + (edit, (3, gw - 4))))
            want_panel = (gw // 2 - 205 // 2, gw // 2 - 205 // 2 + 204)
            if panel != want_panel:
                wrong.append("at %dx%d the date/time panel spans %r, expected %r" % (got + (panel, want_panel)))
        s.x("xdotool", "windowmove", s.wid, "123", "77")
        s.settle(0.4)
        h.check_equal(s.geometry()[:2], (123, 77), "window moved")
        s.screenshot("last-size")
        s.type("after resizing")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check(not wrong, "window sizes:\n  " + "\n  ".join(wrong))
        ini = h.ini_dict(s.read("quillmer.ini"))
        h.check_equal((ini[("Window", "X")], ini[("Window", "Y")], ini[("Window", "Size X")], ini[("Window", "Size Y")]),
                      ("123", "77") + tuple(str(n) for n in RESIZES[-1][1]), "saved window place and size")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "after resizing"),
                      "the day at the middle stays at the middle through the resizing")


if __name__ == "__main__":
    sys.exit(h.run(main))
