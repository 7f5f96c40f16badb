#!/usr/bin/env python3
"""A button held in the centre circle at frame rate 9 (a step every 230 ms) zooms
on by itself until the release. Each row holds a button for 1.5 s and says which
sizes the steps can give: the saved size must be one of them, reached by several
steps, and no more steps than the hold allowed. In the first row the screen is
also watched: no crosshair while the zoom runs, the crosshair back at the
release, and nothing changing after it. A second button pressed during a zoom
turns it round."""

import os
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

HOLD = 1.5
INTERVAL = 0.230


def smooth(start, base=1.2, accel=0.0, zoom_in=True):
    """Sizes after n smooth steps: factors base, base + accel, base + 2 accel, ..."""
    def size(n):
        s = start
        for k in range(n):
            f = base + accel * k
            s = s * f if zoom_in else s / f
        return s
    return size


# name, extra options, button, modifiers, start size, size after n steps
ROWS = [
    ("left button zooms in", {}, 1, (), 100.0, smooth(100.0)),
    ("right button zooms out", {}, 3, (), 4000.0, smooth(4000.0, zoom_in=False)),
    ("acceleration 9", {"Zoom_Acceleration": 9}, 1, (), 100.0, smooth(100.0, accel=0.18)),
    ("magnification 9", {"Zoom_Magnification": 9}, 1, (), 100.0, smooth(100.0, base=1.8)),
    # The press jumps to the next level size; the ticks go on smoothly from there.
    ("Ctrl jumps first", {}, 1, ("ctrl",), 100.0, lambda n: smooth(175.0)(n - 1) if n else 100.0),
    # The button that started the zoom stops it wherever it is released.
    ("released over the bottom panel", {}, 1, ("release below",), 100.0, smooth(100.0)),
]


def window_bytes(box, pic):
    x, y, w, hgt = box
    return b"".join(pic.data[((yy * pic.width + x) * 3):((yy * pic.width + x + w) * 3)] for yy in range(y, y + hgt))


def run_row(program_dir, i, name, options, button, mods, start, size_after):
    v = h.plain_options(Zoom_Frame_Rate=9, **options)
    # The top-level block centred on the saved middle.
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): repr(300 - start / 2), ("Top Block", "Pos Y"): repr(200 - start / 2),
              ("Top Block", "Size X"): repr(start), ("Top Block", "Size Y"): repr(start)})
    watch = i == 0
    with h.Session(program_dir, "auto_zoom_%d" % i) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        cx, cy = s.locate_calendar("before")["centre"]
        box = s.geometry()
        area = (box[0], box[1], box[0] + box[2], box[1] + box[3])
        s.move_mouse(cx, cy)
        keys = [m for m in mods if m != "release below"]
        for m in keys:
            s.x("xdotool", "keydown", m)
        s.x("xdotool", "mousedown", str(button))
        pressed = time.time()
        if watch:
            time.sleep(0.6)
            during = s.screenshot("during")
        if "release below" in mods:
            time.sleep(0.5)
            s.move_mouse(cx, box[1] + box[3] - 10)
        time.sleep(max(0.0, HOLD - (time.time() - pressed)))
        s.x("xdotool", "mouseup", str(button))
        held = time.time() - pressed
        for m in reversed(keys):
            s.x("xdotool", "keyup", m)
        if "release below" in mods:
            time.sleep(2.0)   # a zoom that went on would add about nine steps
        if watch:
            time.sleep(0.5)
            after = s.screenshot("after-release")
            time.sleep(2.0)
            later = s.screenshot("two-seconds-later")
        h.check_equal(s.close(), 0, "exit code")
        saved = h.top_block(s.read("quillmer.ini"))

    got = saved["Size X"]
    most = 1 + int(held / INTERVAL) + 1
    matches = [n for n in range(0, most + 6) if abs(size_after(n) - got) <= 1e-9 * max(1.0, got)]
    h.log("%s: held %.2f s, size %.10g, steps %r (at most %d)" % (name, held, got, matches, most))
    h.check(matches, "%s: size %.10g is no size the steps give" % (name, got))
    n = matches[0]
    # One step at the press and one per tick; the timer may run late on a busy
    # machine, never early, and the zoom must stop at the release.
    h.check(4 <= n <= most, "%s: %d steps in %.2f s, expected 4 to %d" % (name, n, held, most))
    h.check_equal(saved["Size Y"], got, "%s: square after zooming" % name)
    for c, p in (("Centre X", "Pos X"), ("Centre Y", "Pos Y")):
        h.check_close(saved[p] + got / 2, saved[c], "%s: the block's middle stays at the centre" % name, tol=1e-9)
    if watch:
        h.check_equal(during.count(h.MAGENTA, area), 0, "no crosshair while the zoom runs (%s)" % during.path)
        h.check(after.count(h.MAGENTA, area) > 160, "the crosshair is back after the release (%s)" % after.path)
        h.check(window_bytes(box, after) == window_bytes(box, later),
                "the calendar does not change after the release (%s, %s)" % (after.path, later.path))


def case_second_button(program_dir):
    """A second button pressed in the circle while the first is held turns the zoom
    round, starting afresh; the first release ends it."""
    v = h.plain_options(Zoom_Frame_Rate=9)
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "250", ("Top Block", "Pos Y"): "150",
              ("Top Block", "Size X"): "100", ("Top Block", "Size Y"): "100"})
    with h.Session(program_dir, "auto_zoom_second_button") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        cx, cy = s.locate_calendar("before")["centre"]
        s.move_mouse(cx, cy)
        s.x("xdotool", "mousedown", "1")
        time.sleep(0.8)
        s.x("xdotool", "mousedown", "3")
        time.sleep(0.8)
        s.x("xdotool", "mouseup", "3")
        time.sleep(1.0)
        s.x("xdotool", "mouseup", "1")
        time.sleep(0.5)
        h.check_equal(s.close(), 0, "exit code")
        saved = h.top_block(s.read("quillmer.ini"))
    got = saved["Size X"]
    steps = [k for k in range(-6, 12) if abs(100.0 * 1.2 ** k - got) <= 1e-9 * got]
    h.log("second button: size %.10g, net steps %r" % (got, steps))
    h.check(steps and abs(steps[0]) <= 2,
            "in for 0.8 s, then out for 0.8 s, then nothing: about as many steps out as in, size %.10g" % got)


def main(program_dir):
    failures = []
    for i, row in enumerate(ROWS):
        try:
            run_row(program_dir, i, *row)
        except h.TestFailure as e:
            failures.append(str(e))
            h.log("FAILED", e)
    try:
        case_second_button(program_dir)
    except h.TestFailure as e:
        failures.append(str(e))
        h.log("FAILED", e)
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
