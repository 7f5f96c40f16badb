#!/usr/bin/env python3
"""An .ics file opened on the command line of a second start, under openbox,
as the file manager opens one through the desktop entry's %f: the second copy
hands the file's absolute path to the running window over the instance socket
and ends with status 3; the window asks whether to import it, No adds
nothing, Yes adds the file's messages, and the window's own save writes them."""

import datetime
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

FOLDER_BUSY_STATUS = 3


def calendar_file(day, text):
    y, m, d = day
    start = datetime.date(y, m, d)
    end = start + datetime.timedelta(days=1)
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//EN\r\nBEGIN:VEVENT\r\nUID:e2e-1\r\n"
            "DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:%s\r\nDTEND;VALUE=DATE:%s\r\nSUMMARY:%s\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n" % (start.strftime("%Y%m%d"), end.strftime("%Y%m%d"), text))


def open_on_second_start(s, path):
    """The second copy, started with the file as its only argument, from another folder."""
    out = open(os.path.join(s.artifacts, "second-copy-output.txt"), "ab")
    second = subprocess.Popen([s.path("quillmere"), os.path.basename(path)], cwd=os.path.dirname(path),
                              env=s.program_env(), stdout=out, stderr=out, start_new_session=True,
                              preexec_fn=h._child_setup())
    out.close()
    try:
        return second.wait(h.EXIT_TIMEOUT)
    except subprocess.TimeoutExpired:
        second.kill()
        raise h.TestFailure("the second copy did not end")


def main(program_dir):
    day = h.future_day()
    key = (day[0], day[1], day[2], -1, -1)
    with h.Session(program_dir, "open_ics", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        # A folder whose name holds a space, as a file manager's often do.
        folder = os.path.join(s.root, "Downloads here")
        os.makedirs(folder)
        path = os.path.join(folder, "party.ics")
        with open(path, "w") as f:
            f.write(calendar_file(day, "Party at Ann's"))
        s.start()

        for answer, added in (("n", False), ("y", True)):
            h.check_equal(open_on_second_start(s, path), FOLDER_BUSY_STATUS,
                          "the second copy hands the file over and ends")
            question = s.wait_box()
            s.screenshot("question-" + answer, wid=question)
            s.key(answer, wid=question)
            s.wait_gone(question, timeout=5)
            if added:
                summary = s.wait_box()
                s.screenshot("summary", wid=summary)
                s.dismiss(summary)
            else:
                time.sleep(0.5)
                h.check_equal(s.boxes(), [], "No: no summary, nothing added")

        h.check_equal(s.close(), 0, "exit code")
        data = s.read("quillmer.dat")
        h.check_equal(data.count(h.dat_line(key, "Party at Ann's")), 1, "the imported message, once, in the file")
        h.check(h.log_line_pattern(key, "Party at Ann's").search(s.read("quillmer.log")) is not None,
                "the import is in the log")


if __name__ == "__main__":
    sys.exit(h.run(main))
