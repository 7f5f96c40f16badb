#!/usr/bin/env python3
"""What a screen reader reads, through AT-SPI: the real program under Xvfb on
a session bus of the test's own (dbus-run-session) with the accessibility
bus launched on it, Qt's bridge always on, the tree read with pyatspi. The
calendar area is "Calendar", described by the block at the middle and its
message, and the change is announced when a message is entered and when a
held zoom rests, not at its frames; the edit line is named for its block; the
date/time panel is one text without children; menu items are named by their
captions without keys; About's version reads as words; Tab puts the keyboard
on the calendar."""

import calendar
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
INSIDE = "QUILL_A11Y_SESSION"


def python_with_pyatspi():
    """This interpreter, or the system's, where the distribution's pyatspi lies."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if subprocess.run([candidate, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return candidate
    return None


if os.environ.get(INSIDE) != "1":
    # Start again inside a session bus of our own, with pyatspi at hand.
    python = python_with_pyatspi()
    if python is None or not os.path.exists(BUS_LAUNCHER):
        print("FAILED: pyatspi or %s is missing (scripts/setup installs them)" % BUS_LAUNCHER, flush=True)
        sys.exit(1)
    os.environ[INSIDE] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", python, os.path.abspath(__file__)] + sys.argv[1:])

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

import harness as h  # noqa: E402

os.environ[h.OWN_BUS] = "1"

MESSAGE = "Dentist at nine"


def words(key):
    """The block in words as the program says it: "Tue 15 Jun 2027", "Jun 2027"."""
    yr, mth, day, hr, qtr = key
    if mth < 0:
        return "%d" % yr
    if day < 0:
        return "%s %d" % (calendar.month_abbr[mth], yr)
    text = "%s %d %s %d" % (calendar.day_abbr[calendar.weekday(yr, mth, day)], day, calendar.month_abbr[mth], yr)
    if hr >= 0:
        text += " %02d:%02d" % (hr, max(qtr, 0))
    return text


def pump(seconds):
    context = GLib.MainContext.default()
    deadline = time.time() + seconds
    while time.time() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def find(node, test, depth=0):
    """The first node under node (itself included) that test accepts."""
    if node is None or depth > 20:
        return None
    try:
        if test(node):
            return node
        count = node.childCount
    except Exception:
        return None
    for i in range(count):
        found = find(node.getChildAtIndex(i), test, depth + 1)
        if found is not None:
            return found
    return None


def find_all(node, test, depth=0, out=None):
    out = [] if out is None else out
    if node is None or depth > 20:
        return out
    try:
        if test(node):
            out.append(node)
        count = node.childCount
    except Exception:
        return out
    for i in range(count):
        find_all(node.getChildAtIndex(i), test, depth + 1, out)
    return out


def role(name):
    return lambda n: n.getRoleName() == name


def the_program(timeout=h.WINDOW_TIMEOUT):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Quillmere":
                return app
        time.sleep(0.2)
    raise h.TestFailure("the program is not on the accessibility bus")


def wait_for(what, get, timeout=5.0):
    deadline = time.time() + timeout
    while True:
        value = get()
        if value is not None:
            return value
        if time.time() > deadline:
            raise h.TestFailure("not found through AT-SPI: " + what)
        pump(0.1)


def main(program_dir):
    yr, mth, day = h.future_day()
    key = (yr, mth, day, -1, -1)
    v = h.plain_options()
    v.update(h.view_on_day(yr, mth, day, 6000))
    with h.Session(program_dir, "screen_reader") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", h.dat_line(key, MESSAGE))
        s.start_x()
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=s.env(), start_new_session=True,
                                    preexec_fn=h._child_setup(), stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        try:
            s.extra_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            s.start()
            check_tree(s, key)
        finally:
            s.stop_all()
            launcher.terminate()
            launcher.wait(5)


def message_edit(node):
    """The edit line, not the find line (named "Find", hidden until Ctrl+F)."""
    return role("text")(node) and node.name != "Find"


def check_tree(s, key):
    app = the_program()
    cal = wait_for("the calendar", lambda: find(app, lambda n: n.name == "Calendar"))
    h.check_equal(cal.getRoleName(), "filler", "the calendar's role")
    h.check_equal(cal.childCount, 0, "the calendar's children")
    h.check_equal(cal.description, "%s: %s" % (words(key), MESSAGE), "the calendar's description")
    edit = wait_for("the edit line", lambda: find(app, message_edit))
    h.check_equal(edit.name, "Message for " + words(key), "the edit line's name")

    labels = find_all(app, role("label"))
    panel = [l for l in labels if str(key[0]) in (l.name or "")]
    h.check_equal(len(panel), 1, "one text of the panel among %r" % [l.name for l in labels])
    h.check_equal(panel[0].childCount, 0, "the panel's children")
    for part in (calendar.month_abbr[key[1]], str(key[2]), str(key[0])):
        h.check(part in panel[0].name.split(), "the panel's text %r holds %r" % (panel[0].name, part))

    items = find_all(app, role("menu item"))
    names = [i.name for i in items]
    h.check(len(items) >= 23, "the menus' items: %r" % names)
    h.check(all("\t" not in n and "Ctrl" not in n for n in names), "no keys in the items' names: %r" % names)
    h.check("Messages..." in names, "the messages font item: %r" % names)

    # Changes are announced: an entered message, then a held zoom once it rests.
    told = []
    listener = lambda event: told.append(event.source.description if event.source is not None else None)
    pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-description")
    try:
        pump(0.5)
        told.clear()
        s.key("ctrl+a")   # About, closed at once: the edit line keeps its text
        about = wait_for("the About box", lambda: find(the_program(), lambda n: n.name == "About" and
                                                       n.getRoleName() in ("dialog", "frame")))
        labels = [l.name for l in find_all(about, role("label"))]
        h.check("Version 1.00" in labels, "About's version reads as words: %r" % labels)
        s.key("Escape", wid=s.wait_window("^About$"))
        wait_for("the About box closed", lambda: None if find(the_program(), lambda n: n.name == "About") else True)
        pump(0.5)

        s.key("End")
        s.type(" and cleaning")
        s.key("Return")
        pump(1.0)
        h.check_equal(told, ["%s: %s and cleaning" % (words(key), MESSAGE)], "announced after the entry")

        told.clear()
        ext = cal.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        cx, cy = ext.x + ext.width // 2, ext.y + ext.height // 2
        # Out from the day, held until the days are too small to be the middle.
        s.mouse_down(cx, cy, button=3)
        pump(3.0)
        during = list(told)
        s.mouse_up(button=3)
        pump(1.5)
        h.check_equal(during, [], "nothing announced while the zoom runs")
        h.check_equal(len(told), 1, "announced once when the zoom rests: %r" % told)
        h.check(told[0] != "%s: %s and cleaning" % (words(key), MESSAGE), "a new block at the middle: %r" % told)
        edit = find(the_program(), message_edit)
        h.check(edit is not None and edit.name.startswith("Message for ") and
                told[0].startswith(edit.name[len("Message for "):] + ": "),
                "the edit line is named for the block told: %r, %r" % (edit and edit.name, told[0]))
    finally:
        pyatspi.Registry.deregisterEventListener(listener, "object:property-change:accessible-description")

    # Tab puts the keyboard on the calendar.
    s.key("Tab")
    pump(0.5)
    h.check(cal.getState().contains(pyatspi.STATE_FOCUSED), "the calendar has the keyboard after Tab")
    h.check(cal.getState().contains(pyatspi.STATE_FOCUSABLE), "the calendar can take the keyboard")


if __name__ == "__main__":
    sys.exit(h.run(main))
