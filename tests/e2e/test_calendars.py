#!/usr/bin/env python3
"""Another calendar on the canvas: a public-holidays feed shaped like the
published ones, served by a feed server of our own on 127.0.0.1, subscribed
with quillmere-messages while the window runs. The window shows the feed's
colour under the titles of the months that hold holidays at the years view
(counted in pixels of that colour), the texts on the day when zoomed in; a
changed feed and a refresh show the change; with the server stopped the
last copy stays; hide, show and remove take effect in the running window.
The own messages are never touched."""

import datetime
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

FEED_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "calendars", "feed_server.py")
COLOUR = (200, 30, 100)
COLOUR_TEXT = "#C81E64"

# The days a holidays file of a country publishes, one VEVENT a day and year.
HOLIDAYS = [(1, 1, "New Year's Day"), (5, 1, "Labour Day"), (10, 3, "Day of Unity"),
            (12, 25, "Christmas Day"), (12, 26, "Boxing Day")]


def feed(years, extra=()):
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Public Holidays//Feed 1.0//EN", "CALSCALE:GREGORIAN",
             "METHOD:PUBLISH", "X-WR-CALNAME:Public holidays", "X-WR-TIMEZONE:Europe/Berlin",
             "X-PUBLISHED-TTL:PT12H"]
    for y in years:
        for m, d, name in list(HOLIDAYS) + list(extra):
            day = datetime.date(y, m, d)
            lines += ["BEGIN:VEVENT", "UID:%04d%02d%02d-%s@holidays.example" % (y, m, d, name.replace(" ", "")),
                      "DTSTAMP:20260101T000000Z", "DTSTART;VALUE=DATE:%s" % day.strftime("%Y%m%d"),
                      "DTEND;VALUE=DATE:%s" % (day + datetime.timedelta(days=1)).strftime("%Y%m%d"),
                      "SUMMARY:%s" % name, "CATEGORIES:Holidays", "CLASS:PUBLIC", "TRANSP:TRANSPARENT",
                      "END:VEVENT"]
    lines.append("END:VCALENDAR")
    return "\r\n".join(lines) + "\r\n"


def tool(s, *args):
    res = subprocess.run([s.path("quillmere-messages"), "calendars"] + list(args), capture_output=True,
                         text=True, timeout=120)
    h.log("calendars", " ".join(args), "->", res.returncode, res.stdout.strip(), res.stderr.strip())
    return res


def colour_pixels(s, label, box=None):
    pic = s.screenshot(label, wid=s.wid)
    return pic.count(COLOUR, box), pic


def wait_pixels(s, label, test, timeout=10.0):
    """The window follows quillmer.cal by itself: waits until the count passes the test."""
    deadline = time.time() + timeout
    while True:
        n, pic = colour_pixels(s, label)
        if test(n) or time.time() > deadline:
            return n, pic
        time.sleep(0.4)


def years_view():
    v = h.plain_options()
    # The top-level block 520 pixels large: the years and their months, no days.
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "40", ("Top Block", "Pos Y"): "-40",
              ("Top Block", "Size X"): "520", ("Top Block", "Size Y"): "520"})
    return v


def main(program_dir):
    this = datetime.date.today().year
    own = h.dat_line((this + 1, 6, 15, -1, -1), b"my own message")
    with tempfile.TemporaryDirectory() as served, h.Session(program_dir, "calendars") as s:
        path = os.path.join(served, "holidays.ics")
        with open(path, "w") as f:
            f.write(feed([this, this + 1]))
        server = subprocess.Popen([sys.executable, FEED_SERVER, served], stdout=subprocess.PIPE)
        try:
            url = "http://127.0.0.1:%d/holidays.ics" % int(server.stdout.readline())
            s.write("quillmer.dat", own)
            s.write("quillmer.ini", h.make_ini(years_view()))
            s.start()
            before, _ = colour_pixels(s, "years-before")
            h.check_equal(before, 0, "pixels of the feed's colour before the subscription")

            res = tool(s, "subscribe", url, "--name", "Holidays", "--colour", COLOUR_TEXT)
            h.check(res.returncode == 0 and "10 events" in res.stdout, "subscribed: " + res.stdout + res.stderr)
            marked, pic = wait_pixels(s, "years-subscribed", lambda n: n > 0)
            h.log("pixels of the feed's colour at the years view:", marked, pic.path)
            # Four months of each of the two years carry a mark under their titles,
            # and the years themselves one each.
            h.check(marked >= 8 * 12, "the marks of the months with holidays show (%d pixels, %s)" % (marked, pic.path))

            with open(path, "w") as f:
                f.write(feed([this, this + 1], [(8, 15, "Assumption Day")]))
            res = tool(s, "refresh")
            h.check(res.returncode == 0 and "12 events" in res.stdout, "a refresh brings the change")
            more, pic = wait_pixels(s, "years-refreshed", lambda n: n > marked)
            h.check(more > marked, "August's marks show after the refresh (%d > %d, %s)" % (more, marked, pic.path))

            server.terminate()
            server.wait()
            res = tool(s, "refresh", "Holidays")
            h.check(res.returncode == 1 and "Holidays" in res.stderr and "last copy" in res.stderr,
                    "a refresh without the server fails naming the feed: " + res.stderr)
            s.settle(1.0)
            kept, pic = colour_pixels(s, "years-server-gone")
            h.check_equal(kept, more, "pixels of the last copy with the server gone")

            tool(s, "hide", "Holidays")
            hidden, pic = wait_pixels(s, "years-hidden", lambda n: n == 0)
            h.check_equal(hidden, 0, "pixels of a hidden calendar")
            tool(s, "show", "Holidays")
            shown, pic = wait_pixels(s, "years-shown-again", lambda n: n == more)
            h.check_equal(shown, more, "pixels of the calendar shown again")
            h.check_equal(s.close(), 0, "exit code")

            # Zoomed in on Christmas of next year: the day is the finest level
            # drawn and lists its holiday in the feed's colour.
            v = h.plain_options()
            v.update(h.view_on_day(this + 1, 12, 25, 20000))
            s.write("quillmer.ini", h.make_ini(v))
            s.start()
            s.settle(1.5)
            text, pic = colour_pixels(s, "christmas-zoomed")
            h.log("pixels of the feed's colour zoomed in:", text, pic.path)
            h.check(text > 30, "the day's holiday is written in the feed's colour (%d pixels, %s)" % (text, pic.path))
            res = tool(s, "remove", "Holidays")
            h.check(res.returncode == 0, "removed")
            gone, pic = wait_pixels(s, "christmas-removed", lambda n: n == 0)
            h.check_equal(gone, 0, "pixels of a removed calendar")
            h.check_equal(s.close(), 0, "exit code")
            h.check_equal(s.read("quillmer.dat"), own, "the own messages")
            h.check(not s.exists("quillmer.calendars/holidays"), "the copy went with the calendar")
        finally:
            server.kill()


if __name__ == "__main__":
    sys.exit(h.run(main))
