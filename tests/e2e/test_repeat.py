#!/usr/bin/env python3
"""A weekly repeating message made in the window: the text typed in the edit
line on a Monday to come, Message > Repeat... (Ctrl+R) and Enter on the
dialog. The series is in its own file as one recurring event, the log holds
its line, the message file stays empty, and the command lists the
occurrences on the Mondays after it. Then the command's add while the window
runs: the window adds a repeating and a plain message itself, asked over its
instance socket, and a refused one is told with the window's reason."""

import datetime
import os
import subprocess
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h


def first_monday_of_june_next_year():
    day = datetime.date(datetime.date.today().year + 1, 6, 1)
    while day.weekday() != 0:
        day += datetime.timedelta(days=1)
    return day


def case_made_in_the_window(program_dir):
    monday = first_monday_of_june_next_year()
    v = h.plain_options()
    v.update(h.view_on_day(monday.year, monday.month, monday.day, 6000))
    with h.Session(program_dir, "repeat") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.settle(0.4)
        s.type("Team")
        before = s.windows()
        s.key("ctrl+r")
        dialog = s.wait_window("^Repeat$", exclude=before, timeout=8)
        s.settle(0.3)
        s.key("Return", wid=dialog)
        s.wait_gone(dialog, timeout=5)
        s.settle(0.3)
        h.check_equal(s.close(), 0, "exit code")
        series = s.read("quillmer.ser").decode()
        dat = s.read("quillmer.dat")
        log_bytes = s.read("quillmer.log")
        folder = os.path.dirname(s.path("quillmer.ser"))
        tool = os.path.join(folder, "quillmere-messages")
        until = (monday + datetime.timedelta(days=21)).isoformat()
        listed = subprocess.run([tool, "--folder", folder, "list", "--to", until], capture_output=True,
                                timeout=30).stdout.decode()
    h.log(series)
    h.check("RRULE:FREQ=WEEKLY;BYDAY=MO\r\n" in series, "the series is one weekly event")
    h.check("DTSTART;VALUE=DATE:%s\r\n" % monday.strftime("%Y%m%d") in series, "it starts on the Monday")
    h.check_equal(series.count("BEGIN:VEVENT"), 1, "events in the series file")
    h.check_equal(dat, b"", "the message file holds no series")
    h.check(b"  Team  [repeats: Every week on Monday]\r\n" in log_bytes, "the log line of the series")
    mondays = [monday + datetime.timedelta(days=7 * i) for i in range(4)]
    words = ["%s %d %s %d" % (d.strftime("%a"), d.day, d.strftime("%b"), d.year) for d in mondays]
    h.check_equal(listed, "".join(w.ljust(21) + "  Team\n" for w in words), "the four Mondays listed")


def case_added_by_the_command_while_the_window_runs(program_dir):
    monday = first_monday_of_june_next_year()
    v = h.plain_options()
    v.update(h.view_on_day(monday.year, monday.month, monday.day, 6000))
    with h.Session(program_dir, "repeat_add") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        s.settle(0.4)
        folder = os.path.dirname(s.path("quillmer.ini"))
        tool = os.path.join(folder, "quillmere-messages")

        def add(*args):
            res = subprocess.run([tool, "--folder", folder, "add"] + list(args), env=s.env(), capture_output=True,
                                 text=True, timeout=30)
            h.log(res.stdout + res.stderr)
            return res

        weekly = add("%s 10" % monday, "Stand-up; 100% on time", "--repeat", "weekly", "--count", "3")
        h.check_equal(weekly.returncode, 0, "the window added the series")
        h.check("its window added it" in weekly.stdout, "the command says the window added it")
        series = s.read("quillmer.ser").decode()
        h.check("SUMMARY:Stand-up\\; 100% on time" in series and "RRULE:FREQ=WEEKLY;COUNT=3" in series,
                "the series is in its file while the window runs")
        plain = add(str(monday + datetime.timedelta(days=1)), "Dentist")
        h.check_equal(plain.returncode, 0, "the window added the plain message")
        begun = add("2001-01-01", "Long past")
        h.check_equal(begun.returncode, 1, "a block that has begun is refused")
        h.check("has begun" in begun.stderr, "with the reason")
        s.settle(0.3)
        h.check_equal(s.close(), 0, "exit code")
        dat = s.read("quillmer.dat")
        log_bytes = s.read("quillmer.log")
    h.check(dat.endswith(b" Dentist\r\n") and dat.count(b"\r\n") == 1, "the window saved the plain message")
    h.check(b"  Stand-up; 100% on time  [repeats: Every week on Monday, 3 times]\r\n" in log_bytes,
            "the log line of the series")
    h.check(b"  Dentist\r\n" in log_bytes, "the log line of the message")


def main(program_dir):
    case_made_in_the_window(program_dir)
    case_added_by_the_command_while_the_window_runs(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
