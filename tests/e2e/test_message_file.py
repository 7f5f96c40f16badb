#!/usr/bin/env python3
"""Reading the message file at start, end to end: the backup gets every record
line as read, expired records leave the list (and so the file written at the
end), hand-edited line forms are read as the format allows, and a damaged line
stops the load with the platform's error text in a message box."""

import datetime
import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h


def start_of(key):
    yr, mth, day, hr, qtr = key
    return datetime.datetime(yr, 1 if mth < 0 else mth, 1 if day < 0 else day,
                             0 if hr < 0 else hr, 0 if qtr < 0 else qtr)


def day_key(d):
    return (d.year, d.month, d.day, -1, -1)


def hour_key(t):
    return (t.year, t.month, t.day, t.hour, -1)


def candidate_records(now):
    today = now.date()
    d = datetime.timedelta
    keys = [
        day_key(today - d(days=30)), day_key(today - d(days=8)), day_key(today - d(days=7)),
        day_key(today - d(days=6)), day_key(today), day_key(today + d(days=1)),
        hour_key(now - d(days=7, hours=2)), hour_key(now - d(days=7) + d(hours=2)),
        hour_key(now - d(hours=1)), hour_key(now + d(hours=2)),
        (today.year - 1, -1, -1, -1, -1), (today.year + 1, -1, -1, -1, -1),
        (today.year + 1, 2, -1, -1, -1), (today.year + 2, 12, 31, 23, 45),
    ]
    return keys


def expiry_case(program_dir, days):
    now = datetime.datetime.now()
    limit = now - datetime.timedelta(days=days)
    # Leave out records whose fate would hang on the minutes the test takes.
    keys = [k for k in candidate_records(now) if abs((start_of(k) - limit).total_seconds()) > 1800]
    records = [(k, "record %d" % i) for i, k in enumerate(keys)]
    seed = b"".join(h.dat_line(k, t) for k, t in records)
    survivors = [(k, t) for k, t in records if start_of(k) > limit]
    v = h.plain_options(Expiry_Days=days)
    with h.Session(program_dir, "message_file_expiry_%d" % days) as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", seed)
        s.start()
        h.check_equal(s.read("quillmer.bak"), seed, "backup holds every record, expired ones too")
        h.check_equal(s.read("quillmer.dat"), seed, "the message file is not touched before the end")
        h.check_equal(s.close(), 0, "exit code")
        got = s.read("quillmer.dat")
    want = b"".join(h.dat_line(k, t) for k, t in survivors)
    h.log("expiry %d days: %d of %d records survive" % (days, len(survivors), len(records)))
    h.check_equal(got.decode("latin-1").splitlines(), want.decode("latin-1").splitlines(),
                  "records that survive %d expiry days" % days)
    h.check_equal(got, want, "message file after expiry, byte for byte")


def line_forms_case(program_dir):
    """Forms a hand-edited file may take: tabs and extra blanks between the numbers,
    a last line without CR LF, a Ctrl-Z ending the file. The backup gets each
    record in the written form; the text keeps its leading blanks."""
    nxt = datetime.date.today().year + 1
    seed = (b"\t%d 3\t 5 -1 -1 tabs between\r\n" % nxt
            + b"  %d   4   1  -1  -1    three blanks kept\r\n" % nxt
            + b"%d 5 2 10 15 no line end\x1a  %d   1   1  -1  -1 after the end\r\n" % (nxt, nxt))
    want = (h.dat_line((nxt, 3, 5, -1, -1), "tabs between")
            + h.dat_line((nxt, 4, 1, -1, -1), "   three blanks kept")
            + h.dat_line((nxt, 5, 2, 10, 15), "no line end"))
    with h.Session(program_dir, "message_file_forms") as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.write("quillmer.dat", seed)
        s.start()
        # The backup holds the records read and then, byte for byte, what lies
        # from the Ctrl-Z on.
        h.check_equal(s.read("quillmer.bak"), want + b"\x1a  %d   1   1  -1  -1 after the end\r\n" % nxt,
                      "backup of the hand-edited file")
        h.check_equal(s.close(), 0, "exit code")
        # What lies behind the Ctrl-Z is no message; whether it is kept after the
        # records is the program's choice. The records come first, in full form.
        written = s.read("quillmer.dat")
        h.check_equal(written.split(b"\x1a")[0], want, "message file written back, up to any Ctrl-Z")
        s.start()
        h.check_equal(s.read("quillmer.bak").split(b"\x1a")[0], want,
                      "the written file reads back to the same records")
        h.check_equal(s.close(), 0, "exit code")


def damaged_case(program_dir, name, bad_line, error):
    nxt = datetime.date.today().year + 1
    good = h.dat_line((nxt, 1, 2, -1, -1), "before the damage")
    after = h.dat_line((nxt, 1, 3, -1, -1), "after the damage")
    shown = []

    def on_box(w):
        shown.append(s.box_text(w, [error]))
        s.dismiss(w)

    with h.Session(program_dir, "message_file_" + name) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.write("quillmer.dat", good + bad_line + after)
        s.start(on_box=on_box)
        h.check_equal(shown, [error], "%s: the message box at start" % name)
        # The records read, then every byte from the damaged line on.
        h.check_equal(s.read("quillmer.bak"), good + bad_line + after, "%s: backup of every byte" % name)
        h.check(s.running(), "%s: the window is shown all the same" % name)
        h.check_equal(s.close(), 0, "exit code")
        h.check(s.read("quillmer.dat").startswith(good), "%s: records before the damage are kept" % name)


def main(program_dir):
    failures = []
    nxt = datetime.date.today().year + 1
    cases = [
        lambda: expiry_case(program_dir, 7),
        lambda: expiry_case(program_dir, 0),
        lambda: expiry_case(program_dir, 60),
        lambda: line_forms_case(program_dir),
        lambda: damaged_case(program_dir, "month_13", h.dat_line((nxt, 13, 1, -1, -1), "no such month"),
                             "Invalid argument to date encode"),
        lambda: damaged_case(program_dir, "hour_24", h.dat_line((nxt, 1, 1, 24, -1), "no such hour"),
                             "Invalid argument to time encode"),
        lambda: damaged_case(program_dir, "letters", b"  20x7   1   1  -1  -1 not a number\r\n",
                             "Invalid numeric input"),
    ]
    for case in cases:
        try:
            case()
        except h.TestFailure as e:
            failures.append(str(e))
            h.log("FAILED", e)
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
