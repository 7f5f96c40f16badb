#!/usr/bin/env python3
"""Each option, help and About command opens its window, and Escape closes it
again without a change: the settings file after such a run equals, byte for
byte, the one of a run that opened nothing."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

# Shortcut, title of the window it opens (a prefix: the system may add the
# program's name), what it is.
DIALOGS = [
    ("ctrl+z", "^Zoom Controls", "Zoom Controls dialog"),
    ("ctrl+g", "^Graphics", "Graphics dialog"),
    ("ctrl+e", "^Expiry Days", "Expiry Days prompt"),
    ("ctrl+a", "^About", "About box"),
    ("F1", "^Quillmere Help", "help viewer"),
    (("alt+h", "t"), "^Quillmere Help.*Tutorial", "help viewer on the tutorial"),
    ("ctrl+t", "^Font", "titles font dialog"),
    ("ctrl+b", "^Select Colo", "blocks colour dialog"),
    # Typed while the edit line has the focus: the menu's shortcut comes first.
    ("ctrl+c", "^Select Colo", "crosshair colour dialog"),
    ("ctrl+k", "^Select Colo", "background colour dialog"),
]


def seeded_ini():
    v = h.plain_options(Zoom_Frame_Rate=3, Zoom_Magnification=5, Zoom_Acceleration=7, Expiry_Days=12)
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, 900))
    return h.make_ini(v)


def run(program_dir, name, open_dialogs):
    with h.Session(program_dir, name) as s:
        s.write("quillmer.ini", seeded_ini())
        s.start()
        problems = []
        if open_dialogs:
            for key, title, what in DIALOGS:
                before = s.windows()
                for k in (key if isinstance(key, tuple) else (key,)):
                    s.key(k)
                try:
                    w = s.wait_window(title, exclude=before, timeout=8)
                except h.TestFailure as e:
                    problems.append("%s (%s) did not open: %s" % (key, what, e))
                    continue
                h.log("%s opened %r" % (key, s.window_name(w)))
                s.screenshot(what.replace(" ", "-"))
                s.key("Escape", wid=w)
                try:
                    s.wait_gone(w, timeout=5)
                except h.TestFailure as e:
                    problems.append("Escape did not close the %s: %s" % (what, e))
                    s.x("xdotool", "windowclose", w, check_rc=False)
                    s.wait_gone(w, timeout=5)
                h.check(s.running(), "the program still runs after the %s" % what)
        h.check_equal(s.close(), 0, "exit code")
        # The two runs lie in different folders; the bitmap's path names its folder.
        ini = s.read("quillmer.ini").replace(s.dir.encode(), b"<program folder>")
        return ini, s.read("quillmer.dat"), problems


def main(program_dir):
    plain_ini, plain_dat, _ = run(program_dir, "dialogs_none", False)
    ini, dat, problems = run(program_dir, "dialogs_escape", True)
    h.check_equal(ini, plain_ini, "settings after opening and escaping every dialog")
    h.check_equal(dat, plain_dat, "message file after opening and escaping every dialog")
    h.check(not problems, "\n".join(problems))


if __name__ == "__main__":
    sys.exit(h.run(main))
