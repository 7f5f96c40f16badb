#!/usr/bin/env python3
"""The window saved at one scale and reopened at another, under openbox on a
1920x1080 screen: the bounds are kept in logical pixels, so a window saved at
scale 1 is twice as large at scale 2. It must open wholly on the screen, moved
rather than shrunk where it fits; one that fits is kept where it was saved.

Logs the outer rectangles (device pixels, frame included) of every start."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

h.SCREEN = (1920, 1080)
SW, SH = h.SCREEN


def saved_bounds(s):
    ini = h.ini_dict(s.read("quillmer.ini"))
    return tuple(int(ini[("Window", k)]) for k in ("X", "Y", "Size X", "Size Y"))


def open_at(s, scale):
    s.extra_env = {"QT_SCALE_FACTOR": str(scale)}
    s.start()
    s.settle(1.5)   # the placement puts the frame right within moments of the first showing
    return s.outer_geometry()


# The window manager's frame is whole device pixels, which the program sees in
# whole logical pixels: at scales above 1 an edge may come out this many
# device pixels off.
SLACK = 2


def on_screen(rect):
    x, y, w, hgt = rect
    return x >= -SLACK and y >= -SLACK and x + w <= SW + SLACK and y + hgt <= SH + SLACK


def near(got, want):
    edges = lambda r: (r[0], r[1], r[0] + r[2], r[1] + r[3])
    return all(abs(a - b) <= SLACK for a, b in zip(edges(got), edges(want)))


# What is wrong, gathered over every start so that the log shows them all.
faults = []


def case(program_dir, name, saved_scale, ini_bounds, open_scales, expected):
    """Saves at saved_scale (from ini_bounds, or the default placement when
    None), then opens at each of open_scales from what was saved.
    expected[scale]: the outer device rectangle wanted at that scale."""
    with h.Session(program_dir, "scale_" + name, window_manager=True) as s:
        if ini_bounds is not None:
            v = h.plain_options()
            v.update({("Window", k): str(n) for k, n in zip(("X", "Y", "Size X", "Size Y"), ini_bounds)})
            s.write("quillmer.ini", h.make_ini(v))
        first = open_at(s, saved_scale)
        h.check_equal(s.close(), 0, "exit code")
        saved_ini = s.read("quillmer.ini")
        saved = saved_bounds(s)
        h.log("%s: at scale %s outer %r, saved (logical) %r" % (name, saved_scale, first, saved))
        for scale in open_scales:
            s.write("quillmer.ini", saved_ini)
            got = open_at(s, scale)
            s.screenshot("at-%s" % scale)
            h.check_equal(s.close(), 0, "exit code at scale %s" % scale)
            h.log("%s: saved at %s, reopened at %s: outer %r (device pixels), saved then %r"
                  % (name, saved_scale, scale, got, saved_bounds(s)))
            if not on_screen(got):
                faults.append("%s: at scale %s the window %r lies off the %dx%d screen" % (name, scale, got, SW, SH))
            want = expected.get(scale)
            if want is not None and not near(got, want):
                faults.append("%s: at scale %s the outer rectangle is %r, not %r" % (name, scale, got, want))


def main(program_dir):
    # 480,270 960x540 at scale 1: at 2 it is the whole logical screen, so it
    # moves to the top left; at 1.5 (a logical screen of 1280x720) it moves in
    # by what hung off.
    case(program_dir, "from_1", 1, (480, 270, 960, 540), (1.5, 2), {2: (0, 0, SW, SH), 1.5: (480, 270, 1440, 810)})
    # The default placement at scale 2 (a quarter of the logical screen in,
    # half of it large) fits every lower scale and stays where it was saved.
    case(program_dir, "from_2", 2, None, (1, 1.5), {1: (240, 135, 480, 270)})
    h.check(not faults, "\n".join(faults))


if __name__ == "__main__":
    sys.exit(h.run(main))
