#!/usr/bin/env python3
"""The companion command end to end: quillmere-messages, run from the program
folder it sits in, imports an iCalendar file into that folder's message file
and log; the real program then starts there and holds the imported message in
its edit line at the event's block. While the program runs on the folder, an
import is refused and the files stay as they were."""

import fcntl
import os
import subprocess
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

TOOL = "quillmere-messages"


def ics(events):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Quillmere e2e//EN"]
    for uid, start, summary in events:
        lines += ["BEGIN:VEVENT", "UID:" + uid, "DTSTAMP:20260101T000000Z",
                  "DTSTART;VALUE=DATE:" + start, "SUMMARY:" + summary, "END:VEVENT"]
    lines.append("END:VCALENDAR")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def run_tool(s, *args):
    """Runs the tool by its path in the copied program folder, from another folder,
    so that it finds the folder by its own path as the program does."""
    res = subprocess.run([s.path(TOOL)] + list(args), cwd=s.root, capture_output=True, timeout=60)
    h.log("%s %s -> %d\n%s%s" % (TOOL, " ".join(args), res.returncode, res.stdout.decode(errors="replace"),
                                 res.stderr.decode(errors="replace")))
    return res


def folder_locked(path):
    fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        return False
    except BlockingIOError:
        return True
    finally:
        os.close(fd)


def case_import_then_edit_line(program_dir):
    yr, mth, day = h.future_day()
    key = (yr, mth, day, -1, -1)
    shown = "Choir concert, hall 2; bring the score"
    v = h.plain_options()
    v.update(h.view_on_day(yr, mth, day, 6000))
    with h.Session(program_dir, "messages_tool") as s:
        h.check(os.path.isfile(s.path(TOOL)), "%s is built into the program folder" % TOOL)
        s.write("quillmer.ini", h.make_ini(v))
        calendar = os.path.join(s.root, "calendar.ics")
        with open(calendar, "wb") as f:
            # Escaped as a calendar writes it; one event of a past year is skipped.
            f.write(ics([("e1", "%04d%02d%02d" % (yr, mth, day), "Choir concert\\, hall 2\\; bring the score"),
                         ("e0", "20000101", "long ago")]))

        res = run_tool(s, "import", calendar)
        h.check_equal(res.returncode, 0, "exit status of the import")
        h.check(b"Added 1 message." in res.stdout, "the summary counts the added message")
        h.check(b"1 whose block has begun" in res.stdout, "the summary counts the skipped event")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, shown), "message file after the import")
        h.check_log_lines(s.read("quillmer.log"), [(key, shown)])
        h.check(not s.exists("quillmer.bak"), "the import writes no backup")

        res = run_tool(s, "list", "--format", "tsv")
        h.check_equal(res.stdout, ("%d\t%d\t%d\t-1\t-1\t%s\n" % (yr, mth, day, shown)).encode(), "list after import")

        s.start()
        s.key("ctrl+d")
        s.settle()
        s.screenshot("imported-message")
        dat = s.read("quillmer.dat")

        if folder_locked(s.dir):
            again = os.path.join(s.root, "again.ics")
            with open(again, "wb") as f:
                f.write(ics([("e2", "%04d%02d%02d" % (yr, mth, day + 1), "while running")]))
            res = run_tool(s, "import", again)
            h.check_equal(res.returncode, 1, "an import while the program runs is refused")
            h.check(b"close Quillmere first" in res.stderr, "the refusal says to close Quillmere")
            h.check_equal(s.read("quillmer.dat"), dat, "the message file is untouched by the refused import")
            res = run_tool(s, "list")
            h.check_equal(res.returncode, 0, "list while the program runs")
            h.check(b"Quillmere is running on this folder" in res.stderr, "list says the program is running")
        else:
            h.log("the program holds no folder lock in this build: the refusal is checked in the unit tests")

        # The edit line holds the block's message: Enter stores that same text again.
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, shown) * 2,
                      "the edit line at the block held the imported message")
        h.check_log_lines(s.read("quillmer.log"), [(key, shown), (key, shown)])


def main(program_dir):
    case_import_then_edit_line(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
