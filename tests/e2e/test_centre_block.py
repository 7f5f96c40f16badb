#!/usr/bin/env python3
"""The block at the centre is one real block: the nearest day (at the day level)
names the key under which Enter stores, and the edit line shows that day's
message. Near the gap between two months the nearest month need not hold the
nearest day; taking each level's nearest block by itself gave keys of no date
(31 September: an error box at every repaint, a picture that stopped, a broken
view saved and reopened) or of another day than the one whose message the edit
line showed. Both are replayed here: a click near such a gap after Level > Day
from a fresh view, and a saved view beside the last day of a month's row.

A model of the display pass finds, for the calendar of the years this test
runs in, the screen points where the old choice went wrong, so that the test
keeps its meaning whatever today's date is."""

import calendar
import datetime
import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

DAY_SIZE = 4800.0     # Level > Day: years, months and days drawn, no hours
NO_BLOCK = 1e10
ROBUST = 3            # pixels around a chosen point that must give the same keys


# ---------------------------------------------------------------- model

def year_blocks(top, this_year, yr):
    """(level, key, rect) of a year block, its months and its days, in drawing order."""
    yr_rect = h.child_rect(yr - this_year, top, 2, 2)
    yield 0, (yr, -1, -1, -1, -1), yr_rect
    for mth in range(1, 13):
        m_rect = h.child_rect(mth - 1, yr_rect, 4, 3)
        yield 1, (yr, mth, -1, -1, -1), m_rect
        first = (calendar.weekday(yr, mth, 1) + 1) % 7   # 0 = Sunday
        for day in range(1, calendar.monthrange(yr, mth)[1] + 1):
            yield 2, (yr, mth, day, -1, -1), h.child_rect(first + day - 1, m_rect, 7, 6)


def model(size, this_year, years):
    """Every year, month and day block of the given years, placed from a top-level
    block at (0, 0): [(level, key, rect)] in drawing order."""
    return [b for yr in years for b in year_blocks((0.0, 0.0, size, size), this_year, yr)]


def centre_keys(blocks, offset, centre, panel=None):
    """(the key the old per-level choice gave, the key of the day chosen level by
    level: the nearest year, within it the nearest month, within that the
    nearest day) for a pass with the top-level block's corner at offset,
    measured from centre."""
    best = [(NO_BLOCK, None)] * 3
    drawn = []
    ox, oy = offset
    for level, key, (x, y, w, hgt) in blocks:
        x += ox
        y += oy
        if panel is not None and (x > panel[0] or y > panel[1] or x + w < 0 or y + hgt < 0):
            continue
        d = abs(centre[0] - (x + w * 0.5)) + abs(centre[1] - (y + hgt * 0.5))
        drawn.append((level, key, d))
        if d < best[level][0]:
            best[level] = (d, key)
    if any(k is None for _, k in best):
        return None, None
    old = (best[0][1][0], best[1][1][1], best[2][1][2], -1, -1)
    chosen = None
    for level in range(3):
        nearest = (NO_BLOCK, None)
        for lv, key, d in drawn:
            if lv == level and (chosen is None or key[:level] == chosen[:level]) and d < nearest[0]:
                nearest = (d, key)
        if nearest[1] is None:
            return None, None
        chosen = nearest[1]
    return old, chosen


def real_date(key):
    try:
        datetime.date(key[0], key[1], key[2])
        return True
    except ValueError:
        return False


def robust(keys_at, x, y):
    """The keys at (x, y), when every point within ROBUST pixels gives the same."""
    here = keys_at(x, y)
    for dx in (-ROBUST, 0, ROBUST):
        for dy in (-ROBUST, 0, ROBUST):
            if keys_at(x + dx, y + dy) != here:
                return None
    return here


# ---------------------------------------------------------------- cases

def click_near_the_gap(program_dir):
    """Level > Day from the view of a fresh start, then a click beside next year's
    September title: the old choice named a day of no date there."""
    this_year = datetime.date.today().year
    nxt = this_year + 1
    v = h.plain_options()
    # A window large enough to show next year's September after Level > Day.
    v.update({("Window", "Size X"): "1000", ("Window", "Size Y"): "700"})
    # The view of a fresh start: a block of 100 centred in the calendar area.
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "250", ("Top Block", "Pos Y"): "150",
              ("Top Block", "Size X"): "100", ("Top Block", "Size Y"): "100"})
    with h.Session(program_dir, "centre_block_click") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        found = s.locate_calendar("start")
        W, H = found["width"], found["height"]
        x0, y0 = found["origin"]
        h.check_equal((found["centre"][0] - x0, found["centre"][1] - y0), (W // 2, H // 2), "crosshair at the middle")
        s.key("ctrl+d")
        s.settle(0.5)
        s.screenshot("level-day")
        h.check_equal(s.boxes(), [], "message boxes after Level > Day")

        # After Level > Day the middle of the top-level block lies at the zoom centre.
        top = (W // 2 - DAY_SIZE / 2, H // 2 - DAY_SIZE / 2, DAY_SIZE, DAY_SIZE)
        panel = (W + 2, H + 2)
        blocks = model(DAY_SIZE, this_year, range(this_year, this_year + 4))
        # Only blocks near the screen can be drawn or be nearest.
        blocks = [b for b in blocks if abs(b[2][0] + b[2][2] / 2 + top[0] - W / 2) < 2000
                  and abs(b[2][1] + b[2][3] / 2 + top[1] - H / 2) < 2000]

        def keys_after_click(px, py):
            return centre_keys(blocks, (top[0] + W // 2 - px, top[1] + H // 2 - py), (W * 0.5, H * 0.5), panel)

        def on_screen(px, py):
            return 15 <= px < W - 15 and 15 <= py < H - 15 and abs(px - W // 2) + abs(py - H // 2) > 20

        sep = h.child_rect(8, h.child_rect(1, top, 2, 2), 4, 3)
        title_band = [(int(sep[0] + dx), int(sep[1] + dy)) for dx in range(0, int(sep[2] / 2), 2)
                      for dy in range(0, int(sep[3] * 0.2), 2)]
        elsewhere = [(px, py) for px in range(0, W, 8) for py in range(0, H, 8)]
        chosen = None
        for kind, points in (("no date", title_band), ("no date", elsewhere), ("another day", title_band),
                             ("another day", elsewhere)):
            for px, py in points:
                if not on_screen(px, py):
                    continue
                old, new = keys_after_click(px, py)
                if old is None or new[0] < nxt:
                    continue
                faulty = not real_date(old) if kind == "no date" else old != new
                if faulty and robust(keys_after_click, px, py) is not None:
                    chosen = (px, py, old, new)
                    break
            if chosen:
                break
        h.check(chosen is not None, "the model finds no point where the old choice went wrong")
        px, py, old, new = chosen
        h.log("click at paint box point (%d, %d): old key %r, day chosen level by level %r" % (px, py, old, new))

        s.click(x0 + px, y0 + py)
        s.settle(1.0)
        s.screenshot("after-click")
        h.check_equal(s.boxes(), [], "message boxes after the click")
        s.type("probe")
        s.key("Return")
        s.settle(0.5)
        h.check_equal(s.boxes(), [], "message boxes after Enter")
        h.check_equal(s.close(), 0, "exit code")
        h.check_log_lines(s.read("quillmer.log"), [(new, "probe")])
        h.check_equal(s.read("quillmer.dat"), h.dat_line(new, "probe"), "message file")
        saved = h.top_block(s.read("quillmer.ini"))

        # The view saved at closing opens again as it was, without a box.
        s.start()
        s.settle(0.5)
        s.screenshot("reopened")
        h.check_equal(s.boxes(), [], "message boxes after the restart")
        h.check_equal(s.close(), 0, "exit code after the restart")
        h.check_equal(h.top_block(s.read("quillmer.ini")), saved, "view saved after the restart")


def beside_the_next_month(program_dir):
    """A view beside the last day of a month's row, nearer the month next to it
    than its own: Enter on the day's message stores it under that day."""
    this_year = datetime.date.today().year
    nxt = this_year + 1
    top = (0.0, 0.0, DAY_SIZE, DAY_SIZE)
    year = h.child_rect(nxt - this_year, top, 2, 2)
    blocks = model(DAY_SIZE, this_year, [nxt])

    def keys_at(x, y):
        return centre_keys(blocks, (0.0, 0.0), (x, y))

    chosen = None
    # September and October first: the pair the fault was found at.
    pairs = [9] + [m for m in range(1, 12) if m != 9]
    for mth in pairs:
        if (mth - 1) % 4 == 3:
            continue   # the last month of a row has no neighbour to its right
        left = h.child_rect(mth - 1, year, 4, 3)
        right = h.child_rect(mth, year, 4, 3)
        # Over the rows of day cells, below the month's title band.
        first_row = left[1] + left[3] * 0.2 + left[3] * 0.016 * 2
        for y in range(int(first_row), int(left[1] + left[3]), 2):
            for x in range(int(left[0] + left[2]), int(right[0]) + 1):
                old, new = keys_at(x, y)
                if old is not None and real_date(old) and old != new and robust(keys_at, x, y):
                    chosen = (x, y, old, new)
                    break
            if chosen:
                break
        if chosen:
            break
    h.check(chosen is not None, "the model finds no point beside a neighbouring month")
    x, y, old, new = chosen
    h.log("centre at (%d, %d): old key %r, nearest day %r" % (x, y, old, new))

    v = h.plain_options()
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): repr(300 - x), ("Top Block", "Pos Y"): repr(200 - y),
              ("Top Block", "Size X"): "%d" % DAY_SIZE, ("Top Block", "Size Y"): "%d" % DAY_SIZE})
    with h.Session(program_dir, "centre_block_beside") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", h.dat_line(new, "day note"))
        s.start()
        s.settle(0.5)
        s.screenshot("beside")
        # The edit line holds the day's message; Enter stores it again, under
        # the key of the block the line showed it for.
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check_log_lines(s.read("quillmer.log"), [(new, "day note")])
        h.check_equal(s.read("quillmer.dat"), h.dat_line(new, "day note") * 2, "message file")


def main(program_dir):
    failures = []
    for case in (click_near_the_gap, beside_the_next_month):
        try:
            case(program_dir)
        except h.TestFailure as e:
            failures.append("%s: %s" % (case.__name__, e))
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
