#!/usr/bin/env python3
"""The main window under a real window manager (openbox on the test's own
Xvfb), which draws frames and close boxes and maximises windows:

- the saved placement is stable over three starts: the same X, Y, outer width
  and height each time, with and without the window manager;
- the close box goes through the same closing path as Exit: the messages are
  saved, and a failed save keeps the window open;
- a window closed maximised reopens maximised, and restoring it gives the
  bounds it had before it was maximised (kept in keys of their own), or the
  default placement (half the screen, centred) for a file without them;
- the smallest outer size holds when the window manager resizes;
- bounds partly or wholly off the screen, or too large for it, are brought
  onto the screen, and bounds within it stay as saved;
- dialogs open centred on the window, frame included, and on the screen."""

import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

MIN_W, MIN_H = 410, 171
SW, SH = h.SCREEN
DEFAULT = (SW // 4, SH // 4, SW // 2, SH // 2)

# Openbox's default theme puts iconify, maximise and close at the right end of
# the title bar, about 15 pixels apart: the close box's middle is this far in
# from the frame's right edge, the maximise box's this far.
CLOSE_BOX_IN = 12
MAXIMISE_BOX_IN = 27


def saved_bounds(s):
    ini = h.ini_dict(s.read("quillmer.ini"))
    return tuple(int(ini[("Window", k)]) for k in ("X", "Y", "Size X", "Size Y", "State"))


def title_button(s, distance_in):
    """Clicks a button of the title bar: distance_in pixels from the frame's right edge."""
    x, y, w, _ = s.outer_geometry()
    top = s.frame_extents()[2]
    s.click(x + w - distance_in, y + max(1, top // 2))


def maximised(s):
    state = s.x("xprop", "-id", s.wid, "_NET_WM_STATE", check_rc=False)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def wait_until(condition, what, timeout=5.0):
    deadline = time.time() + timeout
    while not condition():
        h.check(time.time() < deadline, what)
        time.sleep(0.1)


def case_three_starts(program_dir):
    """A first start without a settings file, then two more: what is saved
    comes back, to the pixel."""
    for wm in (False, True):
        label = "openbox" if wm else "bare"
        with h.Session(program_dir, "wm_three_starts_" + label, window_manager=wm) as s:
            seen = []
            for start in range(3):
                s.start()
                got = s.wait_outer(DEFAULT)
                seen.append(got)
                h.log("%s start %d: outer %r, frame %r" % (label, start + 1, got, s.frame_extents()))
                if start == 2 and wm:
                    s.screenshot("after-three-starts")
                h.check_equal(s.close(), 0, "exit code")
                h.check_equal(saved_bounds(s), DEFAULT + (0,), "%s: bounds saved at start %d" % (label, start + 1))
            h.check_equal(seen, [DEFAULT] * 3, "%s: outer bounds of three starts" % label)


def case_close_box(program_dir):
    v = h.plain_options()
    yr, mth, day = h.future_day()
    key = (yr, mth, day, -1, -1)
    v.update(h.view_on_day(yr, mth, day, 6000))
    with h.Session(program_dir, "wm_close_box", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.type("closed by the box")
        s.key("Return")
        # A directory where the message file goes: the save fails.
        os.mkdir(s.path("quillmer.dat"))
        title_button(s, CLOSE_BOX_IN)
        box = s.wait_box()
        s.screenshot("close-box-save-fails")
        s.dismiss(box)
        s.settle(0.5)
        h.check(s.running(), "the window stays open after a failed save")
        h.check_equal(s.boxes(), [], "one box for one failed save")
        os.rmdir(s.path("quillmer.dat"))
        title_button(s, CLOSE_BOX_IN)
        h.check_equal(s.wait_exit(), 0, "exit code after the close box")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "closed by the box"), "the messages saved by the close box")
        h.check_equal(saved_bounds(s)[:4], (40, 40, 640, 480), "the placement saved by the close box")


def case_maximised(program_dir):
    v = h.plain_options()
    with h.Session(program_dir, "wm_maximised", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        h.check_equal(s.wait_outer((40, 40, 640, 480)), (40, 40, 640, 480), "the saved placement")
        title_button(s, MAXIMISE_BOX_IN)
        wait_until(lambda: maximised(s), "the window maximised by its title bar button")
        s.settle()
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(saved_bounds(s)[4], 2, "State saved maximised")

        s.start()
        wait_until(lambda: maximised(s), "the window reopens maximised")
        s.screenshot("reopened-maximised")
        title_button(s, MAXIMISE_BOX_IN)
        wait_until(lambda: not maximised(s), "the window restored")
        got = s.wait_outer((40, 40, 640, 480))
        s.screenshot("restored")
        h.check_equal(got, (40, 40, 640, 480), "restored to the bounds it had before it was maximised")
        title_button(s, MAXIMISE_BOX_IN)
        wait_until(lambda: maximised(s), "the window maximised again")
        s.settle()
        h.check_equal(s.close(), 0, "exit code")
        ini = h.ini_dict(s.read("quillmer.ini"))
        h.check_equal(tuple(int(ini[("Window", "Normal " + k)]) for k in ("X", "Y", "Size X", "Size Y")),
                      (40, 40, 640, 480), "the normal bounds saved beside the maximised ones")

        # A file of an earlier version: maximised, without the normal bounds.
        v.update({("Window", "State"): "2"})
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        wait_until(lambda: maximised(s), "an earlier version's file opens maximised")
        title_button(s, MAXIMISE_BOX_IN)
        wait_until(lambda: not maximised(s), "the window restored")
        got = s.wait_outer(DEFAULT)
        h.check_equal(got, DEFAULT, "without normal bounds: restored to the default placement")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(saved_bounds(s), DEFAULT + (0,), "the restored placement saved")


def case_minimum_size(program_dir):
    v = h.plain_options()
    with h.Session(program_dir, "wm_minimum_size", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.wait_outer((40, 40, 640, 480))
        for asked, want in (((300, 100), (MIN_W, MIN_H)), ((700, 90), (None, MIN_H)), ((200, 500), (MIN_W, None))):
            s.x("xdotool", "windowsize", s.wid, str(asked[0]), str(asked[1]))
            deadline = time.time() + 5
            while True:
                got = s.outer_geometry()[2:]
                ok = all(w is None or g == w for g, w in zip(got, want))
                if ok or time.time() > deadline:
                    break
                time.sleep(0.1)
            h.log("asked the inside %r, outer %r" % (asked, got))
            h.check(ok, "asked the inside %r: outer %r, expected %r" % (asked, got, want))
            h.check(got[0] >= MIN_W and got[1] >= MIN_H, "outer size %r below the smallest" % (got,))
        h.check_equal(s.close(), 0, "exit code")
        saved = saved_bounds(s)
        h.check(saved[2] >= MIN_W and saved[3] >= MIN_H, "saved size %r below the smallest" % (saved,))


def case_out_of_reach(program_dir):
    """Bounds saved on a monitor since unplugged, or numbers no screen can
    hold: the window opens where it can be seen and painted, and answers."""
    rows = [
        ("an unplugged monitor", (5000, 3000, 640, 480), ((SW - 640) // 2, (SH - 480) // 2, 640, 480)),
        ("a size beyond the screen", (100, 100, 100000, 100000), (0, 0, SW, SH)),
        ("the largest numbers", (2147483647,) * 4, (0, 0, SW, SH)),
        ("a placement within the screen", (100, 600, 700, 400), (100, 600, 700, 400)),
        ("off the bottom left corner: moved in whole", (-100, 900, 700, 400), (0, SH - 400, 700, 400)),
    ]
    with h.Session(program_dir, "wm_out_of_reach", window_manager=True) as s:
        for name, saved, want in rows:
            v = h.plain_options()
            v.update({("Window", k): str(n) for k, n in zip(("X", "Y", "Size X", "Size Y"), saved)})
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            got = s.wait_outer(want)
            h.log("%s: saved %r, opened at %r" % (name, saved, got))
            if name == "the largest numbers":
                s.locate_calendar("largest-numbers")   # painted: the crosshair is there
            h.check_equal(got, want, name)
            h.check_equal(s.close(), 0, "%s: exit code" % name)
            h.check_equal(saved_bounds(s)[:4], want, "%s: the bounds saved" % name)


def case_dialogs_over_the_window(program_dir):
    # The window in the middle of the screen, then near its bottom right corner.
    rows = [("in the middle", (400, 300, 640, 480)), ("near the corner", (SW - 500, SH - 300, 640, 480))]
    with h.Session(program_dir, "wm_dialogs", window_manager=True) as s:
        for name, bounds in rows:
            v = h.plain_options()
            v.update({("Window", k): str(n) for k, n in zip(("X", "Y", "Size X", "Size Y"), bounds)})
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            window = s.wait_outer(bounds)
            for keys, title in (("ctrl+a", "^About$"), ("ctrl+z", "^Zoom Controls$"), ("ctrl+e", "^Expiry Days$")):
                s.key(keys)
                w = s.wait_window(title)
                s.settle(0.5)
                x, y, wd, ht = s.outer_geometry(w)
                h.log("%s: %s opens at %r over the window at %r" % (name, title, (x, y, wd, ht), window))
                h.check(x >= 0 and y >= 0 and x + wd <= SW and y + ht <= SH, "%s: %s on the screen" % (name, title))
                if name == "in the middle":
                    wx, wy, ww, wh = window
                    h.check(abs((x + wd / 2) - (wx + ww / 2)) <= 2 and abs((y + ht / 2) - (wy + wh / 2)) <= 2,
                            "%s: %s centred on the window" % (name, title))
                s.key("Escape", wid=w)
                s.wait_gone(w, timeout=5)
            h.check_equal(s.close(), 0, "exit code")


def main(program_dir):
    for case in (case_three_starts, case_close_box, case_maximised, case_minimum_size, case_out_of_reach,
                 case_dialogs_over_the_window):
        h.log("--", case.__name__)
        case(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
