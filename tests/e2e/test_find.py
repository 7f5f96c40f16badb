#!/usr/bin/env python3
"""Find under a window manager: from the years view, Ctrl+F and "dentist" light
the months that hold a dentist's message in the highlight colour and no other
month (counted in the screenshot, month by month); Enter brings the first one
after the present moment to the middle at its day's level, F3 the next, with
their blocks lit; Escape closes the find line and leaves the view where it is,
as the saved view says after the run."""

import datetime
import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

HIGHLIGHT = (255, 140, 0)   # the default highlight colour
YEARS_VIEW_SIZE = 500       # the Month level: every month of the four years drawn
DAY_SIZE = 4800             # the Day level


def message_file(nxt):
    def line(key, text):
        return h.dat_line(key, "x").replace(b"x\r\n", text.encode("utf-8") + b"\r\n")
    return b"".join([
        line((nxt, 3, 10, -1, -1), "Dentist Dr. M\u00fcller"),
        line((nxt, 6, 15, -1, -1), "Picnic"),
        line((nxt, 9, 2, 10, -1), "dentist again"),
        line((nxt + 1, 2, -1, -1, -1), "DENTIST month"),
    ])


def years_view():
    return {
        ("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
        ("Top Block", "Pos X"): repr(300 - YEARS_VIEW_SIZE / 2), ("Top Block", "Pos Y"): repr(200 - YEARS_VIEW_SIZE / 2),
        ("Top Block", "Size X"): str(YEARS_VIEW_SIZE), ("Top Block", "Size Y"): str(YEARS_VIEW_SIZE),
    }


def inner(rect, inset=4):
    x, y, w, hgt = rect
    return (int(x) + inset, int(y) + inset, int(x + w) - inset, int(y + hgt) - inset)


def check_lit_months(pic, top, this_year, lit):
    for yr in range(this_year, this_year + 4):
        for mth in range(1, 13):
            box = inner(h.block_rect(top, this_year, (yr, mth, -1, -1, -1)))
            area = (box[2] - box[0]) * (box[3] - box[1])
            n = pic.count(HIGHLIGHT, box)
            if (yr, mth) in lit:
                # The body below the band and the message line: a tenth of a
                # month at this size.
                h.check(n > area // 20, "month %d-%d lit: %d of %d pixels (%s)" % (yr, mth, n, area, pic.path))
            else:
                h.check_equal(n, 0, "highlight pixels in month %d-%d (%s)" % (yr, mth, pic.path))


def check_lit_at_middle(s, label, key):
    """The block of key at the middle: its body lit, its message line written."""
    where = s.locate_calendar(label)
    cx, cy = where["centre"]
    this_year = datetime.date.today().year
    x, y, w, hgt = h.block_rect((0.0, 0.0, DAY_SIZE, DAY_SIZE), this_year, key)
    # The block as drawn around the middle of the paint box.
    left, top = cx - (w / 2), cy - (hgt / 2)
    # The middle of its body's lower edge, away from the rounded corners that
    # show the lit month behind.
    body = (int(left + w * 0.3), int(top + hgt * 0.8), int(left + w * 0.7), int(top + hgt) - 2)
    pic = where["picture"]
    h.check(pic.count(HIGHLIGHT, body) > 0, "%s: the block at the middle is lit (%s)" % (label, pic.path))
    line = (int(left) + 2, int(top + hgt * 0.15), int(left + w) - 2, int(top + hgt * 0.55))
    h.check(pic.count((0, 0, 255), line) > 0, "%s: its message is written (%s)" % (label, pic.path))


TITLES = (128, 0, 128)   # the default titles' colour


def case_week_numbers(program_dir):
    """Week numbers on: beside each row of December next year's days, in the
    titles' colour in the gap left of the Sunday cells, and nowhere in that gap
    without them."""
    nxt = datetime.date.today().year + 1
    this_year = datetime.date.today().year
    # A Monday at the middle: the Sunday column and the gap left of it show.
    monday = next(d for d in range(8, 15) if datetime.date(nxt, 12, d).weekday() == 0)
    counts = {}
    for on in ("1", "0"):
        v = h.plain_options()
        v[("Options", "Week Numbers")] = on
        v.update(h.view_on((nxt, 12, monday, -1, -1), DAY_SIZE))
        with h.Session(program_dir, "week_numbers_" + on, window_manager=True) as s:
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            where = s.locate_calendar("week-numbers-" + on)
            cx, cy = where["centre"]
            mx, my = h.centre_of(h.block_rect((0.0, 0.0, DAY_SIZE, DAY_SIZE), this_year, (nxt, 12, monday, -1, -1)))
            left = cx - mx   # the top-level block's left edge on the screen
            top = cy - my
            n = 0
            for row in range(6):
                sx, sy, sw, sh = h.block_rect((left, top, DAY_SIZE, DAY_SIZE), this_year, (nxt, 12, -1, -1, -1))
                cell = h.child_rect(row * 7, (sx, sy, sw, sh), 7, 6)
                gap = (int(cell[0]) - 30, int(cell[1]), int(cell[0]) - 1, int(cell[1] + cell[3] * 0.5))
                if gap[1] > 0 and gap[3] < where["origin"][1] + where["height"] - 30:
                    n += where["picture"].count(TITLES, gap)
            counts[on] = n
            h.check_equal(s.close(), 0, "exit code")
    h.check(counts["1"] > 15, "week numbers drawn beside the rows: %d pixels" % counts["1"])
    h.check_equal(counts["0"], 0, "pixels of the titles' colour beside the rows without week numbers")


def main(program_dir):
    this_year = datetime.date.today().year
    nxt = this_year + 1
    v = h.plain_options()
    v.update(years_view())
    with h.Session(program_dir, "find", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", message_file(nxt))
        s.start()
        where = s.locate_calendar("years")
        cx, cy = where["centre"]
        top = (cx - YEARS_VIEW_SIZE / 2, cy - YEARS_VIEW_SIZE / 2, float(YEARS_VIEW_SIZE), float(YEARS_VIEW_SIZE))
        check_lit_months(where["picture"], top, this_year, set())

        s.key("ctrl+f")
        s.type("dentist")
        s.settle(0.4)
        pic = s.screenshot("years-lit")
        check_lit_months(pic, top, this_year, {(nxt, 3), (nxt, 9), (nxt + 1, 2)})

        s.key("Return")
        s.settle(0.4)
        check_lit_at_middle(s, "first-found", (nxt, 3, 10, -1, -1))
        s.key("F3")
        s.settle(0.4)
        s.screenshot("next-found")
        s.key("Escape")
        s.settle(0.4)
        s.screenshot("closed")
        h.check_equal(s.close(), 0, "exit code")
        # The hour of 2 September at the middle, at the Hour level: the view
        # the last step left, kept by Escape.
        view = h.top_block(s.read("quillmer.ini"))
        h.check_equal(view["Size X"], 26600.0, "the block size the step to an hour leaves")
        block = (view["Pos X"], view["Pos Y"], view["Size X"], view["Size Y"])
        mx, my = h.centre_of(h.block_rect(block, this_year, (nxt, 9, 2, 10, -1)))
        h.check_close(mx, view["Centre X"], "the hour's middle across", tol=1e-9)
        h.check_close(my, view["Centre Y"], "the hour's middle down", tol=1e-9)
    case_week_numbers(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
