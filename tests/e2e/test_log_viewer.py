#!/usr/bin/env python3
""""View Log..." (Ctrl+L): disabled until a log exists, then starts the system's
text editor on the log file without waiting for it; with no editor to be found
it says "Unable to run NotePad". A stand-in editor, put first on the program's
search path, records what it was started with."""

import os
import re
import stat
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

UNABLE = "Unable to run NotePad"


def stand_in_editor(folder, record):
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done >> '%s'\necho started >> '%s'\n"
                % (record, record))
    os.chmod(script, stat.S_IRWXU)


def opener_without_program(folder, status):
    """An xdg-open that starts but finds no program for the file, as on a
    machine without a desktop's file associations."""
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nsleep 1\nexit %d\n" % status)
    os.chmod(script, stat.S_IRWXU)


def wait_for(path, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if os.path.exists(path) and open(path).read().endswith("started\n"):
            return open(path).read()
        time.sleep(0.1)
    return None


def main(program_dir):
    v = h.plain_options()
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, 6000))
    with h.Session(program_dir, "log_viewer") as s:
        record = os.path.join(s.root, "editor-args")
        stand_in_editor(os.path.join(s.root, "bin"), record)
        s.extra_env = {"PATH": os.path.join(s.root, "bin") + os.pathsep + os.environ.get("PATH", "")}
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.key("ctrl+l")
        s.settle()
        h.check(not os.path.exists(record), "no editor while there is no log")
        h.check_equal(s.boxes(), [], "no message box for the disabled command")
        s.type("for the log")
        s.key("Return")
        s.key("ctrl+l")
        got = wait_for(record)
        h.check_equal(got, s.path("quillmer.log") + "\nstarted\n",
                      "the editor gets the log's full path as its one argument")
        h.check_equal(s.close(), 0, "exit code")

    with h.Session(program_dir, "log_viewer_no_editor") as s:
        empty = os.path.join(s.root, "nothing-on-the-path")
        os.makedirs(empty)
        s.extra_env = {"PATH": empty}
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.log", b"  an old line\r\n")
        s.start()
        s.key("ctrl+l")
        box = s.wait_box(timeout=8)
        text = s.box_text(box, [UNABLE]) or s.box_text(box, [UNABLE], plain=True)
        s.dismiss(box)
        h.check_equal(text, UNABLE, "message when no editor can be started")
        h.check_equal(s.close(), 0, "exit code")

    # The opener starts, the window goes on working, and the opener's "no
    # program" status brings the same message as when nothing starts.
    with h.Session(program_dir, "log_viewer_opener_fails") as s:
        opener_without_program(os.path.join(s.root, "bin"), 3)
        s.extra_env = {"PATH": os.path.join(s.root, "bin") + os.pathsep + os.environ.get("PATH", "")}
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.log", b"  an old line\r\n")
        s.start()
        s.key("ctrl+l")
        h.check_equal(s.boxes(), [], "no box while the opener runs")
        box = s.wait_box(timeout=8)
        text = s.box_text(box, [UNABLE]) or s.box_text(box, [UNABLE], plain=True)
        s.dismiss(box)
        h.check_equal(text, UNABLE, "message when the opener finds no program")
        h.check_equal(s.close(), 0, "exit code")

    # The log's moment holds the time of day alone in every locale: under
    # zh_TW (whose long time format carries a day period and a bracketed zone)
    # the locale's 12-hour form with its own am/pm word, never a stray letter
    # or brackets.
    with h.Session(program_dir, "log_time_zh_tw") as s:
        s.extra_env = {"LC_ALL": "zh_TW.UTF-8", "LANG": "zh_TW.UTF-8"}
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.type("zh")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        line = s.read("quillmer.log")
        m = re.fullmatch(rb"  (\S+) (\S+?)\s*%s  zh\r\n" % re.escape(h.key_fields((yr, mth, day, -1, -1)).encode()),
                         line)
        h.check(m is not None, "a log line of date, time, key and text: %r" % line)
        time_text = m.group(2).decode("utf-8")
        h.check(re.fullmatch(r"(\u4e0a\u5348|\u4e0b\u5348)\d{1,2}:\d{2}:\d{2}", time_text) is not None,
                "the time of day in the locale's 12-hour form: %r" % time_text)


if __name__ == "__main__":
    sys.exit(h.run(main))
