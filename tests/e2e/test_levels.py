#!/usr/bin/env python3
"""A message entered at every level: for each row the saved view puts the middle
of one block of next year at the calendar's middle, at a size where that block's
level is the finest drawn; the text entered there must be stored and logged
under exactly that block's key. The rows run one after another in one folder,
so each start also copies the message file of the run before to the backup.
Clicks on days bring them to the middle for the next entry."""

import datetime
import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h


def rows():
    nxt = datetime.date.today().year + 1
    return [
        # key, size of the top-level block
        ((nxt, -1, -1, -1, -1), 300),
        ((nxt, 11, -1, -1, -1), 1200),
        ((nxt, 2, 28, -1, -1), 6000),
        ((nxt, 8, 1, 23, -1), 30000),
        ((nxt, 3, 31, 10, 45), 100000),
        ((nxt, 12, 31, 0, 0), 100000),
    ]


def case_clicks(program_dir):
    """A click on a block brings it to the middle: from a day at the middle, clicks
    on the day a week later and then on the day after that one, each followed by
    an entry, land on those days."""
    nxt = datetime.date.today().year + 1
    start, size = (nxt, 6, 9), 6000
    this_year = datetime.date.today().year
    top = (0.0, 0.0, float(size), float(size))

    def centre(day):
        return h.centre_of(h.block_rect(top, this_year, (nxt, 6, day, -1, -1)))

    v = h.plain_options()
    v.update(h.view_on_day(*start, size))
    with h.Session(program_dir, "levels_clicks") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        cx, cy = s.locate_calendar("start")["centre"]
        entries = []
        here = start[2]
        for day in (here + 7, here + 8):
            (ax, ay), (bx, by) = centre(here), centre(day)
            s.click(cx + round(bx - ax), cy + round(by - ay))
            s.settle(0.4)
            s.type("clicked %d" % day)
            s.key("Return")
            entries.append(((nxt, 6, day, -1, -1), "clicked %d" % day))
            here = day
        s.screenshot("after-clicks")
        h.check_equal(s.close(), 0, "exit code")
        h.check_log_lines(s.read("quillmer.log"), entries)


def main(program_dir):
    case_clicks(program_dir)
    dat = b""
    entries = []
    with h.Session(program_dir, "levels") as s:
        for i, (key, size) in enumerate(rows()):
            v = h.plain_options()
            v.update(h.view_on(key, size))
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            if dat:
                h.check_equal(s.read("quillmer.bak"), dat, "backup at the start of row %d" % i)
            text = "level row %d" % i
            s.type(text)
            s.key("Return")
            s.screenshot("row-%d" % i)
            h.check_equal(s.close(), 0, "exit code")
            dat += h.dat_line(key, text)
            entries.append((key, text))
            got = s.read("quillmer.dat")
            h.check_equal(got.decode("latin-1").splitlines(), dat.decode("latin-1").splitlines(),
                          "message file after row %d (key %r)" % (i, key))
        h.check_log_lines(s.read("quillmer.log"), entries)


if __name__ == "__main__":
    sys.exit(h.run(main))
