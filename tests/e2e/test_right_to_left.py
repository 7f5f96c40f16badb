#!/usr/bin/env python3
"""The date/time panel in right-to-left locales (Hebrew, Arabic), beside
English: the program starts and paints in each, on a view whose middle is a
quarter-hour so that all four labels are filled, and a picture of the panel is
kept among the artifacts (NN-panel-<locale>.png) for a person to look at. The
labels must never run into each other; the window tests check their places."""

import os
import subprocess
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

LOCALES = ["en_US.UTF-8", "he_IL.UTF-8", "ar_EG.UTF-8"]
# The bottom panel is 57 pixels high; the date/time panel lies in its lower half.
BOTTOM_PANEL = 57


def main(program_dir):
    yr = h.future_day()[0]
    v = h.plain_options()
    v.update(h.view_on((yr, 9, 8, 10, 15), 95000))
    with h.Session(program_dir, "right_to_left") as s:
        for name in LOCALES:
            s.write("quillmer.ini", h.make_ini(v))
            s.extra_env = {"LANG": name, "LC_ALL": name, "LANGUAGE": name.split(".")[0]}
            s.start()
            s.settle(1.0)
            x, y, w, hgt = s.geometry()
            shot = s.screenshot("window-" + name.split(".")[0])
            path = os.path.join(s.artifacts, "%02d-panel-%s.png" % (s.shots + 1, name.split(".")[0]))
            s.shots += 1
            h.check(s.running(), "%s: the program runs" % name)
            # The panel's strip, enlarged four times so that its letters can be read.
            subprocess.run([h.CONVERT, shot.path, "-crop", "%dx%d+%d+%d" % (w, BOTTOM_PANEL, x, y + hgt - BOTTOM_PANEL),
                            "+repage", "-scale", "400%", path], check=True, timeout=60)
            h.log("%s: the panel's picture is %s" % (name, path))
            h.check_equal(s.close(), 0, "%s: exit code" % name)


if __name__ == "__main__":
    sys.exit(h.run(main))
