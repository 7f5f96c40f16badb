#!/usr/bin/env python3
"""Help > Tutorial under openbox opens the help beside the main window, on
the side of the screen with more room, and never over the main window's
menus: with the window at the left the help is on its right, with the window
at the right it is on its left, and with the window maximised (no room
beside it) it lies below the menu bar."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

HELP = "^Quillmere Help"
MENU_BAR = 30   # at least the menu bar's height below the window's inside top


def overlaps(a, b):
    ax, ay, aw, ah = a
    bx, by, bw, bh = b
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def open_tutorial(s):
    before = s.windows()
    s.key("alt+h", "t")
    w = s.wait_window(HELP, exclude=before, timeout=8)
    s.settle(1.0)
    return w


def close(s, w):
    s.key("Escape", wid=w)
    s.wait_gone(w, timeout=5)


def main(program_dir):
    with h.Session(program_dir, "help_beside", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.start()
        screen_w, screen_h = h.SCREEN
        cases = (
            ("left", (10, 10), "right"),
            ("right", (screen_w - 700, 60), "left"),
        )
        for name, (x, y), side in cases:
            s.x("xdotool", "windowmove", "--sync", s.wid, str(x), str(y), check_rc=False)
            s.settle()
            main = s.outer_geometry()
            inner = s.inner_geometry()
            help_wid = open_tutorial(s)
            shown = s.outer_geometry(help_wid)
            s.screenshot("tutorial-with-the-window-at-the-%s" % name)
            h.log("window", main, "help", shown)
            h.check(not overlaps(shown, main), "window at the %s: the help lies beside it: %r, %r" % (name, shown, main))
            if side == "right":
                h.check(shown[0] >= main[0] + main[2], "on the right: %r, %r" % (shown, main))
            else:
                h.check(shown[0] + shown[2] <= main[0], "on the left: %r, %r" % (shown, main))
            h.check(0 <= shown[0] and shown[0] + shown[2] <= screen_w and 0 <= shown[1]
                    and shown[1] + shown[3] <= screen_h, "on the screen: %r" % (shown,))
            h.check(s.running(), "the program runs on")
            close(s, help_wid)

        h.check_equal(s.close(), 0, "exit code")

        # Maximised: no room beside; the help keeps off the menu bar.
        v = h.plain_options()
        v[("Window", "State")] = "2"
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.settle(1.0)
        inner = s.inner_geometry()
        help_wid = open_tutorial(s)
        shown = s.outer_geometry(help_wid)
        s.screenshot("tutorial-with-the-window-maximised")
        menus = (inner[0], inner[1], inner[2], MENU_BAR)
        h.log("maximised inside", inner, "help", shown)
        h.check(not overlaps(shown, menus), "maximised: the help is not over the menus: %r, %r" % (shown, menus))
        close(s, help_wid)
        h.check_equal(s.close(), 0, "exit code")


if __name__ == "__main__":
    sys.exit(h.run(main))
