#!/usr/bin/python3
"""quillmere-messages calendars against a feed server of our own on 127.0.0.1:
subscribing (a new name, a feed that is iCalendar), refreshing a changed
feed, a feed that is gone or whose server stopped (the last copy stays,
status 1 naming the feed), hostile feeds (HTML, 50 MB, recurrences without
end), show, hide, colour and remove; the own messages are never touched.

Usage: calendars_command_test.py TOOL FEED_SERVER"""

import os
import subprocess
import sys
import tempfile
import time

TOOL, SERVER = sys.argv[1], sys.argv[2]
failures = []

HOLIDAYS = """BEGIN:VCALENDAR\r
VERSION:2.0\r
PRODID:-//Holidays//EN\r
X-WR-CALNAME:Public holidays\r
BEGIN:VEVENT\r
UID:newyear@holidays\r
DTSTAMP:20260101T000000Z\r
DTSTART;VALUE=DATE:{y}0101\r
DTEND;VALUE=DATE:{y}0102\r
RRULE:FREQ=YEARLY\r
SUMMARY:New Year's Day\r
END:VEVENT\r
BEGIN:VEVENT\r
UID:christmas@holidays\r
DTSTAMP:20260101T000000Z\r
DTSTART;VALUE=DATE:{y}1225\r
DTEND;VALUE=DATE:{y}1226\r
RRULE:FREQ=YEARLY\r
SUMMARY:Christmas Day\r
END:VEVENT\r
{extra}END:VCALENDAR\r
"""
HOSTILE = """BEGIN:VEVENT\r
UID:endless@holidays\r
DTSTAMP:20260101T000000Z\r
DTSTART:00010101T000000\r
RRULE:FREQ=SECONDLY\r
SUMMARY:every second since year 1\r
END:VEVENT\r
"""
EXTRA_DAY = """BEGIN:VEVENT\r
UID:extra@holidays\r
DTSTAMP:20260101T000000Z\r
DTSTART;VALUE=DATE:{y}0501\r
SUMMARY:Labour Day\r
END:VEVENT\r
"""
OWN = b"  2099   3  23  -1  -1 my own message\r\n"


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def run(folder, *args, timeout=120):
    started = time.monotonic()
    res = subprocess.run([TOOL, "--folder", folder, "calendars"] + list(args), capture_output=True, timeout=timeout)
    return res.returncode, res.stdout.decode(), res.stderr.decode(), time.monotonic() - started


def run_plain(folder, *args):
    res = subprocess.run([TOOL, "--folder", folder] + list(args), capture_output=True, timeout=120)
    return res.returncode, res.stdout.decode(), res.stderr.decode()


def rows(folder):
    code, out, err, _ = run(folder)
    return {line.split("\t")[0]: line.split("\t") for line in out.splitlines()}


def main():
    year = time.localtime().tm_year
    with tempfile.TemporaryDirectory() as served, tempfile.TemporaryDirectory() as folder:
        def serve(text):
            with open(os.path.join(served, "holidays.ics"), "w") as f:
                f.write(text)

        serve(HOLIDAYS.format(y=year, extra=""))
        with open(os.path.join(folder, "quillmer.dat"), "wb") as f:
            f.write(OWN)
        server = subprocess.Popen([sys.executable, SERVER, served], stdout=subprocess.PIPE)
        try:
            port = int(server.stdout.readline())
            base = "http://127.0.0.1:%d/" % port

            code, out, err, _ = run(folder, "subscribe", base + "holidays.ics", "--name", "Holidays")
            check(code == 0 and "8 events" in out, "subscribe: a yearly feed gives its 8 events of the four years: " + out + err)
            table = rows(folder)
            check(table["Messages"][1:5] == ["own", "-", "shown", "1 message"], "the own messages are listed first")
            check(table["Holidays"][1:5] == ["subscription", "#1B7F3B", "shown", "8 events"],
                  "the feed is listed with the palette's first colour: %r" % table["Holidays"])
            check(table["Holidays"][5].endswith(": ok"), "with its refresh")

            code, _, err, _ = run(folder, "subscribe", base + "holidays.ics", "--name", "HOLIDAYS")
            check(code == 1 and "already" in err, "a name must be new")

            for path, what in (("page.ics", "an HTML page"), ("big.ics", "50 MB"), ("missing.ics", "a missing feed")):
                code, _, err, took = run(folder, "subscribe", base + path, "--name", "Bad")
                check(code == 1 and "not subscribed" in err, "%s is refused (%.1f s): %s" % (what, took, err.strip()))
                check("Bad" not in rows(folder), "and not listed")
                check(not os.path.exists(os.path.join(folder, "quillmer.calendars", "bad")), "and leaves no copy")
            code, _, err, _ = run(folder, "subscribe", "file:///etc/passwd", "--name", "Local")
            check(code == 1 and "webcal://" in err, "only webcal, https and http feeds: " + err.strip())

            serve(HOLIDAYS.format(y=year, extra=HOSTILE))
            code, out, err, took = run(folder, "subscribe", base + "holidays.ics", "--name", "Hostile",
                                       "--colour", "#ff00ff")
            check(code == 0 and "8 events" in out and took < 60,
                  "an endless recurrence is given up, the rest read (%.1f s): %s" % (took, out + err))
            check(rows(folder)["Hostile"][2] == "#FF00FF", "--colour is taken")

            serve(HOLIDAYS.format(y=year, extra=EXTRA_DAY.format(y=year + 1)))
            code, out, err, _ = run(folder, "refresh", "Holidays")
            check(code == 0 and "9 events" in out, "a refresh brings the feed's change: " + out + err)

            os.remove(os.path.join(served, "holidays.ics"))
            copy = os.path.join(folder, "quillmer.calendars", "holidays")
            items = sorted(os.listdir(copy))
            code, out, err, _ = run(folder, "refresh")
            check(code == 1 and "Holidays (" + base + "holidays.ics) could not be refreshed" in err and "last copy" in err,
                  "a feed that is gone: status 1 naming it: " + err.strip())
            check(sorted(os.listdir(copy)) == items, "and its copy stays")
            row = rows(folder)["Holidays"]
            check(row[4] == "9 events" and "failed" in row[5], "the listing says so: %r" % row)

            server.terminate()
            server.wait()
            code, _, err, _ = run(folder, "refresh", "Holidays")
            check(code == 1 and "Holidays" in err, "a server that stopped: status 1: " + err.strip())
            check(sorted(os.listdir(copy)) == items, "the copy stays")

            code, out, _ = run_plain(folder, "list")
            check(code == 0 and "my own message" in out and "Christmas" not in out, "list: the own messages alone")
            code, out, _ = run_plain(folder, "list", "--calendar", "holidays", "--format", "tsv")
            check(code == 0 and "%d\t12\t25\t-1\t-1\tChristmas Day\n" % year in out and "my own" not in out,
                  "list --calendar NAME: that calendar's events: " + out[:200])
            code, out, _ = run_plain(folder, "find", "labour", "--calendar", "all")
            check(code == 0 and "[Holidays] Labour Day" in out and "my own" not in out, "find --calendar all: " + out)
            code, out, _ = run_plain(folder, "due", "--calendar", "all", "--within", str(5 * 366 * 24 * 60))
            check(code == 0 and "[Holidays] Christmas Day" in out and "[Hostile] Christmas Day" in out,
                  "due --calendar all: each calendar's day its own reminder")
            check(run_plain(folder, "list", "--calendar", "Nothing")[0] == 1, "a calendar there is not: status 1")
            code, out, _ = run_plain(folder, "export", os.path.join(served, "out.ics"))
            check(code == 0 and "1 message" in out, "export stays the own messages: " + out)

            check(run(folder, "hide", "holidays")[0] == 0 and rows(folder)["Holidays"][3] == "hidden", "hide")
            check(run(folder, "show", "Holidays")[0] == 0 and rows(folder)["Holidays"][3] == "shown", "show")
            check(run(folder, "colour", "Holidays", "#123456")[0] == 0 and rows(folder)["Holidays"][2] == "#123456",
                  "colour")
            check(run(folder, "colour", "Holidays", "blue")[0] == 2, "a colour that is no #RRGGBB is wrong usage")
            check(run(folder, "hide", "Nothing")[0] == 1, "hiding a calendar there is not fails")
            code, out, _, _ = run(folder, "remove", "Holidays")
            check(code == 0 and "Holidays" not in rows(folder) and not os.path.exists(copy), "remove takes the copy too")
            with open(os.path.join(folder, "quillmer.dat"), "rb") as f:
                check(f.read() == OWN, "the own messages are untouched")
        finally:
            server.kill()
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    return 0


sys.exit(main())
