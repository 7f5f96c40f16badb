#!/usr/bin/env python3
"""Long run: auto-zoom held for minutes at frame rate 9, in past the upper size
limit and out to the lower one, again and again. Resident memory must stay flat
and the zoom must end where the limits put it."""

import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

HOLD = 16.0          # seconds per direction: about 70 steps, more than the 46 between the limits
ROUNDS = 6           # in and out, about three and a half minutes in all
SAMPLE = 8.0         # seconds between memory samples
GROWTH_LIMIT_KB = 30 * 1024


def main(program_dir):
    v = h.plain_options(Zoom_Frame_Rate=9)
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "275", ("Top Block", "Pos Y"): "175",
              ("Top Block", "Size X"): "50", ("Top Block", "Size Y"): "50"})
    samples = []
    with h.Session(program_dir, "long_auto_zoom") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        cx, cy = s.locate_calendar("start")["centre"]
        samples.append((0.0, s.rss_kb()))
        began = time.time()
        for r in range(ROUNDS):
            for button, label in ((1, "in"), (3, "out")):
                s.mouse_down(cx, cy, button)
                until = time.time() + HOLD
                while time.time() < until:
                    time.sleep(min(SAMPLE, max(0.0, until - time.time())))
                    h.check(s.running(), "the program still runs")
                    samples.append((time.time() - began, s.rss_kb()))
                s.mouse_up(button)
                s.settle(0.5)
                if r == 0:
                    s.screenshot("round-%d-%s" % (r, label))
        # A last zoom in to the upper limit, to check where it stopped.
        s.mouse_down(cx, cy, 1)
        time.sleep(HOLD)
        s.mouse_up(1)
        s.settle(0.5)
        samples.append((time.time() - began, s.rss_kb()))
        s.screenshot("end")
        h.check_equal(s.close(), 0, "exit code")
        saved = h.top_block(s.read("quillmer.ini"))

    h.log("resident memory (s, MB):")
    for t, kb in samples:
        h.log("  %7.1f  %8.2f" % (t, kb / 1024.0))
    h.log("saved size %.10g" % saved["Size X"])
    h.check(200000 < saved["Size X"] <= 200000 * 1.2, "a zoom in stops one step past the upper limit")
    first, last = samples[1][1], samples[-1][1]
    h.check(last < first + GROWTH_LIMIT_KB,
            "resident memory grew from %.1f MB to %.1f MB" % (first / 1024.0, last / 1024.0))


if __name__ == "__main__":
    sys.exit(h.run(main))
