#!/usr/bin/env python3
"""Keyboard, menu and mouse navigation leave exactly the view that the block
mover's arithmetic gives. Each case is a table of gestures, each with the change
it must make; the test replays them on the real window and on a model, closes
the program and compares the "Top Block" values it saved."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

LEVEL_SIZE = [175.0, 500.0, 4800.0, 26600.0, 95000.0]
LOWER, UPPER = 50.0, 200000.0   # size limits at the default messages font size
BASE = 1.2                      # first smooth factor at magnification 0


class Mover:
    """The view as the program must keep it."""

    def __init__(self, pos_x, pos_y, size, base=BASE, font_size=9):
        self.px, self.py, self.sx, self.sy = pos_x, pos_y, size, size
        self.base = base
        self.lower, self.upper = LOWER * font_size / 9, UPPER * font_size / 9
        self.cx = self.cy = None
        self.W = self.H = None

    def scale(self, r):
        self.px = self.cx - (self.cx - self.px) * r
        self.py = self.cy - (self.cy - self.py) * r

    def magnify(self, zoom_in):
        f = self.base if zoom_in else 1 / self.base
        self.sx = self.sx * f
        if self.sx < self.lower:
            self.sx = self.lower
        self.sy = self.sx
        self.scale(f)

    def zoom_step(self, zoom_in):
        if zoom_in and not self.sx > self.upper:
            self.magnify(True)
        elif not zoom_in and not self.sx < self.lower:
            self.magnify(False)

    def step_magnify(self, zoom_in):
        old = self.sx
        if zoom_in:
            bigger = [s for s in LEVEL_SIZE if s > old]
            new = bigger[0] if bigger else old
        else:
            smaller = [s for s in LEVEL_SIZE if s < old]
            new = smaller[-1] if smaller else old
        self.sx = self.sy = new
        self.scale(new / old)

    def jump(self, level):
        old = self.sx
        self.sx = self.sy = LEVEL_SIZE[level]
        self.scale(self.sx / old)

    def click(self, x, y):
        self.px += self.cx - x
        self.py += self.cy - y


# Gestures: (name, what the window gets, what the model does). "key" sends keys,
# "press" presses a button at an offset from the middle of the calendar.
def shift_click(dx, dy):
    return lambda m: m.click(m.W * 0.5 + m.W * dx, m.H * 0.5 + m.H * dy)


GESTURES = {
    "Shift+PgUp": (("key", "shift+Prior"), lambda m: m.zoom_step(True)),
    "Shift+PgDn": (("key", "shift+Next"), lambda m: m.zoom_step(False)),
    "Shift+Left": (("key", "shift+Left"), shift_click(-0.2, 0)),
    "Shift+Right": (("key", "shift+Right"), shift_click(0.2, 0)),
    "Shift+Up": (("key", "shift+Up"), shift_click(0, -0.2)),
    "Shift+Down": (("key", "shift+Down"), shift_click(0, 0.2)),
    "Ctrl+Shift+PgUp": (("key", "ctrl+shift+Prior"), lambda m: m.step_magnify(True)),
    "Ctrl+Shift+PgDn": (("key", "ctrl+shift+Next"), lambda m: m.step_magnify(False)),
    "Left alone": (("key", "Left"), lambda m: None),
    "PgUp alone": (("key", "Prior"), lambda m: None),
    "Ctrl+Y": (("key", "ctrl+y"), lambda m: m.jump(0)),
    "Ctrl+M": (("key", "ctrl+m"), lambda m: m.jump(1)),
    "Ctrl+D": (("key", "ctrl+d"), lambda m: m.jump(2)),
    "Ctrl+H": (("key", "ctrl+h"), lambda m: m.jump(3)),
    "Ctrl+Q": (("key", "ctrl+q"), lambda m: m.jump(4)),
    # Presses: d = round(sqrt(dx^2 + dy^2)); 10 or less zooms, 11 or more moves.
    "left press +7,+7 zooms in": (("press", 7, 7, 1, ()), lambda m: m.zoom_step(True)),
    "left press +8,+7 moves": (("press", 8, 7, 1, ()), lambda m: m.click(m.cx + 8, m.cy + 7)),
    "left press +10,0 zooms in": (("press", 10, 0, 1, ()), lambda m: m.zoom_step(True)),
    "left press +11,0 moves": (("press", 11, 0, 1, ()), lambda m: m.click(m.cx + 11, m.cy)),
    "left press +10,-3 zooms in": (("press", 10, -3, 1, ()), lambda m: m.zoom_step(True)),      # 109
    "left press -10,+4 moves": (("press", -10, 4, 1, ()), lambda m: m.click(m.cx - 10, m.cy + 4)),  # 116
    "right press 0,-10 zooms out": (("press", 0, -10, 3, ()), lambda m: m.zoom_step(False)),
    "middle press centre zooms out": (("press", 0, 0, 2, ()), lambda m: m.zoom_step(False)),
    "press -140,+95 moves": (("press", -140, 95, 1, ()), lambda m: m.click(m.cx - 140, m.cy + 95)),
    "right press -60,-33 moves": (("press", -60, -33, 3, ()), lambda m: m.click(m.cx - 60, m.cy - 33)),
    "Ctrl+left press centre steps in": (("press", 0, 0, 1, ("ctrl",)), lambda m: m.step_magnify(True)),
    "Ctrl+right press centre steps out": (("press", 3, 4, 3, ("ctrl",)), lambda m: m.step_magnify(False)),
}

CASES = [
    # name, initial (pos x, pos y, size), gestures. Each initial block shows in
    # the calendar area (a saved view that shows none opens as the default view),
    # below and right of the crosshair, clear of where the area is measured.
    ("keys_menu_mouse", (330.0, 230.0, 1000.0), [
        "Shift+PgUp", "Shift+PgUp", "Shift+PgDn", "Shift+Left", "Shift+Up", "Shift+Right",
        "Shift+Down", "Shift+Down", "Left alone", "PgUp alone",
        "Ctrl+M", "left press +7,+7 zooms in", "left press +8,+7 moves", "left press +10,0 zooms in",
        "left press +11,0 moves", "right press 0,-10 zooms out", "middle press centre zooms out",
        "press -140,+95 moves", "right press -60,-33 moves", "Ctrl+D", "Ctrl+left press centre steps in",
        "Ctrl+H", "Ctrl+Shift+PgDn", "Ctrl+right press centre steps out", "Ctrl+Shift+PgUp",
        "Ctrl+Y", "Ctrl+Q", "Shift+Left", "left press +10,-3 zooms in", "left press -10,+4 moves",
    ]),
    # At the lower limit a zoom out keeps the size but still moves the corner by
    # the full factor; at the top a smooth step may end above the limit once.
    ("size_limits", (330.0, 230.0, 50.0), [
        "Shift+PgDn", "Shift+PgDn", "right press 0,-10 zooms out", "Ctrl+Shift+PgDn",
        "Ctrl+Q", "Ctrl+Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp",
        "Shift+PgUp", "Shift+PgUp", "left press +7,+7 zooms in", "Shift+PgDn",
    ]),
    # Every key press and every short click starts its zoom afresh: acceleration
    # never builds up, and the magnification sets the one step.
    ("acceleration_9", (330.0, 230.0, 300.0), [
        "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "left press +7,+7 zooms in", "Shift+PgDn",
        "right press 0,-10 zooms out", "Shift+PgUp",
    ], {"Zoom Acceleration": "9"}),
    ("magnification_9", (330.0, 230.0, 300.0), [
        "Shift+PgUp", "Shift+PgUp", "Shift+PgDn", "left press +10,0 zooms in", "Ctrl+Shift+PgUp",
        "Shift+PgDn",
    ], {"Zoom Magnification": "9", "Zoom Acceleration": "9"}),
    # A saved centre of 170.5 is taken as 170, one of 171.5 as 172.
    ("half_pixel_centre", (201.0, 211.0, 100.0), ["Shift+PgUp", "Shift+Left"], {"centre": (170.5, 171.5)}),
    ("half_pixel_centre_swapped", (201.0, 211.0, 100.0), ["Shift+PgDn"], {"centre": (171.5, 170.5)}),
    # An 18-point messages font doubles both size limits; the level jumps stay.
    ("font_18_limits", (330.0, 230.0, 100.0), [
        "Shift+PgDn", "Shift+PgDn", "Ctrl+Q", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp",
        "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Shift+PgUp", "Ctrl+Y",
    ], {"Messages Font Size": "18"}),
]

SAVED_CENTRE = (300, 200)


def replay(s, gestures, centre):
    for name in gestures:
        action = GESTURES[name][0]
        if action[0] == "key":
            s.key(action[1])
        else:
            _, dx, dy, button, mods = action
            s.click(centre[0] + dx, centre[1] + dy, button=button, modifiers=mods)
        s.settle(0.3)


def run_case(program_dir, name, initial, gestures, options=None):
    px, py, size = initial
    v = h.plain_options()
    options = dict(options or {})
    for k, val in options.items():
        if k != "centre":
            v[("Options", k)] = val
    centre = (options or {}).pop("centre", SAVED_CENTRE)
    v.update({("Top Block", "Centre X"): repr(centre[0]), ("Top Block", "Centre Y"): repr(centre[1]),
              ("Top Block", "Pos X"): repr(px), ("Top Block", "Pos Y"): repr(py),
              ("Top Block", "Size X"): repr(size), ("Top Block", "Size Y"): repr(size)})
    with h.Session(program_dir, "navigation_" + name) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        found = s.locate_calendar("start")
        windows = set(s.windows())
        replay(s, gestures, found["centre"])
        s.screenshot("end")
        h.check_equal(set(s.windows()), windows, "no window opened or closed by the gestures")
        h.check_equal(s.close(), 0, "exit code")
        saved = h.top_block(s.read("quillmer.ini"))

    # The first paint moves the saved corner by the difference between the saved
    # centre and the real middle of the paint box.
    magnification = int((options or {}).get("Zoom Magnification", "0"))
    # The saved centre is taken to whole pixels, halves to the even one.
    m = Mover(px + saved["Centre X"] - round(centre[0]), py + saved["Centre Y"] - round(centre[1]), size,
              base=magnification * (1 / 9) * 0.6 + 1.2,
              font_size=int((options or {}).get("Messages Font Size", "9")))
    m.cx, m.cy = saved["Centre X"], saved["Centre Y"]
    m.W, m.H = found["width"], found["height"]
    h.log("%s: paint box %d x %d, centre (%g, %g) at screen %r" % (name, m.W, m.H, m.cx, m.cy, found["centre"]))
    h.check_equal((m.cx, m.cy), (m.W // 2, m.H // 2), "saved centre against the measured paint box")
    for g in gestures:
        GESTURES[g][1](m)
    h.log("expected pos (%.10g, %.10g) size (%.10g, %.10g)" % (m.px, m.py, m.sx, m.sy))
    h.log("saved    pos (%.10g, %.10g) size (%.10g, %.10g)" % (
        saved["Pos X"], saved["Pos Y"], saved["Size X"], saved["Size Y"]))
    for key, want in (("Pos X", m.px), ("Pos Y", m.py), ("Size X", m.sx), ("Size Y", m.sy)):
        h.check_close(saved[key], want, "%s: %s" % (name, key), tol=1e-9)


def main(program_dir):
    failures = []
    for name, initial, gestures, *options in CASES:
        try:
            run_case(program_dir, name, initial, gestures, *options)
        except h.TestFailure as e:
            failures.append(str(e))
            h.log("FAILED", e)
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
