#!/usr/bin/env python3
"""Long run: a thousand cycles of a click that brings the next or the previous
day to the middle and an Enter in the edit line. On the day with a message,
Enter stores the shown text once more; on the empty day it logs a deletion.
Every cycle must land on the right day, and resident memory must stay flat."""

import calendar
import datetime
import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

CYCLES = 1000
BATCH = 50
GROWTH_LIMIT_KB = 30 * 1024
PAUSE = "0.12"       # seconds after each click and each Enter, for the repaint


def pick_day():
    """A day of next year whose next day lies in the same week row."""
    yr = datetime.date.today().year + 1
    for day in range(10, 20):
        if (calendar.weekday(yr, 6, day) + 1) % 7 != 6:   # not a Saturday
            return yr, 6, day
    raise AssertionError("no day found")


def main(program_dir):
    yr, mth, day = pick_day()
    here = (yr, mth, day, -1, -1)
    nxt = (yr, mth, day + 1, -1, -1)
    v = h.plain_options()
    v.update(h.view_on_day(yr, mth, day, 4800))
    this_year = datetime.date.today().year
    top = (0.0, 0.0, 4800.0, 4800.0)
    a = h.centre_of(h.day_rect(top, this_year, yr, mth, day))
    b = h.centre_of(h.day_rect(top, this_year, yr, mth, day + 1))
    step = round(b[0] - a[0])
    samples = []
    with h.Session(program_dir, "long_entry_cycles") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        cx, cy = s.locate_calendar("start")["centre"]
        s.type("memo")
        s.key("Return")
        samples.append((0, s.rss_kb()))
        began = time.time()
        done = 0
        while done < CYCLES:
            args = ["xdotool"]
            for i in range(done, done + BATCH):
                x = cx + step if i % 2 == 0 else cx - step
                args += ["mousemove", "--sync", str(x), str(cy), "click", "1", "sleep", PAUSE,
                         "key", "Return", "sleep", PAUSE]
            s.focus()
            s.x(*args, timeout=300)
            done += BATCH
            h.check(s.running(), "the program still runs after %d cycles" % done)
            if done % 100 == 0:
                samples.append((done, s.rss_kb()))
        elapsed = time.time() - began
        s.screenshot("end")
        h.check_equal(s.close(), 0, "exit code")
        dat = s.read("quillmer.dat")
        log_bytes = s.read("quillmer.log")

    h.log("%d cycles in %.0f s; resident memory (cycles, MB):" % (CYCLES, elapsed))
    for n, kb in samples:
        h.log("  %5d  %8.2f" % (n, kb / 1024.0))
    expected_log = [(here, "memo")] + [((nxt, "") if i % 2 == 0 else (here, "memo")) for i in range(CYCLES)]
    h.check_log_lines(log_bytes, expected_log)
    h.check_equal(dat, h.dat_line(here, "memo") * (1 + CYCLES // 2), "message file after the cycles")
    first, last = samples[0][1], samples[-1][1]
    h.check(last < first + GROWTH_LIMIT_KB,
            "resident memory grew from %.1f MB to %.1f MB" % (first / 1024.0, last / 1024.0))


if __name__ == "__main__":
    sys.exit(h.run(main))
