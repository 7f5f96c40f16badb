#!/usr/bin/env python3
"""Text typed into the edit line and not entered (its block's draft), under
openbox: Ctrl+X and the close box ask "Store the text you typed for ...?"
first; Escape (Cancel) keeps the window, N (No) closes without the text,
Enter (Yes) stores it as Enter would and closes. A click away and back keeps
the draft. A signal ends the program without asking: the draft goes to
quillmer.drf, not to the message file, and the next start offers it again
(and asks about it at Ctrl+X)."""

import os
import signal
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

CLOSE_BOX_IN = 12   # the close box's middle, in from the frame's right edge (openbox's default theme)


def close_box(s):
    x, y, w, _ = s.outer_geometry()
    top = s.frame_extents()[2]
    s.click(x + w - CLOSE_BOX_IN, y + max(1, top // 2))


def main(program_dir):
    yr, mth, day = h.future_day()
    key = (yr, mth, day, -1, -1)
    v = h.plain_options()
    v.update(h.view_on_day(yr, mth, day, 6000))
    first = h.dat_line(key, "Dentist at nine")
    both = first + h.dat_line(key, "Dentist at nine and cleaning")
    with h.Session(program_dir, "typed_text", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.type("Dentist at nine")
        s.key("Return")
        s.type(" and cleaning")
        s.key("ctrl+x")
        box = s.wait_box()
        s.screenshot("asked-at-ctrl-x")
        s.key("Escape", wid=box)
        s.wait_gone(box, timeout=5)
        s.settle()
        h.check(s.running(), "Cancel keeps the window")
        s.key("ctrl+x")
        box = s.wait_box()
        s.key("n", wid=box)
        h.check_equal(s.wait_exit(), 0, "exit code after No")
        h.check_equal(s.read("quillmer.dat"), first, "No: closed without the typed text")

        s.start()
        s.type(" and cleaning")
        close_box(s)
        box = s.wait_box()
        s.screenshot("asked-at-the-close-box")
        s.key("Return", wid=box)
        h.check_equal(s.wait_exit(), 0, "exit code after Yes")
        h.check_equal(s.read("quillmer.dat"), both, "Yes: stored as Enter would, then closed")

        s.start()
        s.type(" and more")
        # A click away and back: the draft stays its block's.
        cx, cy = s.locate_calendar("before-the-click-away")["centre"]
        s.click(cx + 150, cy)
        s.settle()
        s.click(cx - 150, cy)
        s.settle()
        s.screenshot("back-at-the-block")
        os.kill(s.pid(), signal.SIGTERM)
        h.check_equal(s.wait_exit(), 0, "exit code after a signal")
        h.check_equal(s.boxes(), [], "no question at a signal")
        h.check_equal(s.read("quillmer.dat"), both, "a signal stores no typed text in the message file")
        draft = h.dat_line(key, "Dentist at nine and cleaning and more")
        h.check_equal(s.read("quillmer.drf"), draft, "the draft kept in a file of its own")

        s.start()
        h.check(not s.exists("quillmer.drf"), "the next start takes the draft in and removes the file")
        s.key("ctrl+x")
        box = s.wait_box()
        s.screenshot("asked-about-the-kept-draft")
        s.key("Return", wid=box)
        h.check_equal(s.wait_exit(), 0, "exit code after Yes")
        h.check_equal(s.read("quillmer.dat"), both + draft, "the kept draft stored at its block")


if __name__ == "__main__":
    sys.exit(h.run(main))
