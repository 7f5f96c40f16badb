#!/usr/bin/env python3
"""The edit line is offered only for a centre block that has not begun and only
while the top-level block is larger than 175 pixels; Enter does nothing while
it is hidden. Each row of the table starts from a saved view, makes some
gestures, and says whether the line must be shown and, if it is, which key an
Enter on it logs."""

import datetime
import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

WHITE = (255, 255, 255)


def edit_line_shown(s, label):
    """True when a white edit field spans the bottom panel (57 pixels high) under
    the calendar; nothing else in the window is white."""
    pic = s.screenshot(label)
    gx, gy, gw, gh = s.geometry()
    best = 0
    for y in range(gy + gh - 57, gy + gh - 25):
        best = max(best, sum(1 for p in pic.row(y, gx, gx + gw) if p == WHITE))
    return best > gw * 0.8


def rows():
    today = datetime.date.today()
    nxt = today.year + 1
    return [
        # name, day at the middle, size, gestures, shown, key logged by Enter
        ("future day", (nxt, 6, 15), 6000, [], True, (nxt, 6, 15, -1, -1)),
        ("today, begun at midnight", (today.year, today.month, today.day), 6000, [], False, None),
        ("next year at exactly 175", (nxt, 6, 15), 6000, ["ctrl+y"], False, None),
        ("next year just above 175", (nxt, 6, 15), 6000, ["ctrl+y", "shift+Prior"], True, (nxt, -1, -1, -1, -1)),
        ("too small for years", (nxt, 6, 15), 170, [], False, None),
        ("a month of next year", (nxt, 3, 10), 900, [], True, (nxt, 3, -1, -1, -1)),
        # An 18-point messages font doubles the sizes from which the levels are drawn,
        # but not the size of 175 above which the line is offered.
        ("font 18, years not yet drawn", (nxt, 6, 15), 300, [], False, None, {"Messages Font Size": "18"}),
        ("font 18, years drawn", (nxt, 6, 15), 400, [], True, (nxt, -1, -1, -1, -1), {"Messages Font Size": "18"}),
        ("font 18, months not yet drawn", (nxt, 6, 15), 900, [], True, (nxt, -1, -1, -1, -1),
         {"Messages Font Size": "18"}),
    ]


def main(program_dir):
    failures = []
    for name, (yr, mth, day), size, gestures, shown, key, *options in rows():
        v = h.plain_options()
        for k, val in (options[0] if options else {}).items():
            v[("Options", k)] = val
        v.update(h.view_on_day(yr, mth, day, size))
        with h.Session(program_dir, "edit_line_" + name.replace(" ", "_").replace(",", "")) as s:
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            for g in gestures:
                s.key(g)
            s.settle(0.4)
            got = edit_line_shown(s, "edit-line")
            s.type("probe")
            s.key("Return")
            h.check_equal(s.close(), 0, "exit code")
            log_bytes = s.read("quillmer.log") if s.exists("quillmer.log") else b""
            dat = s.read("quillmer.dat")
        h.log("%s: edit line %s" % (name, "shown" if got else "hidden"))
        try:
            h.check_equal(got, shown, "%s: edit line shown" % name)
            if shown:
                h.check_log_lines(log_bytes, [(key, "probe")])
                h.check_equal(dat, h.dat_line(key, "probe"), "%s: message file" % name)
            else:
                h.check_equal(log_bytes, b"", "%s: Enter on a hidden edit line logs nothing" % name)
                h.check_equal(dat, b"", "%s: Enter on a hidden edit line stores nothing" % name)
        except h.TestFailure as e:
            failures.append(str(e))
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
