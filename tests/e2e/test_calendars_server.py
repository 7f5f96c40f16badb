#!/usr/bin/env python3
"""The account's other calendars, against a radicale started here on
127.0.0.1: an account with two calendars, the messages' own and "Family"
(with a display name and Apple's calendar-color). After sync --setup on the
first, the second is listed by calendars as kind server in the server's
colour, and the window draws its events read-only (pixels of that colour at
the years view). An event added to it on the server arrives at the next sync
the window runs; a copy changed or emptied here is put back as the server has
it, and nothing of it is ever sent: the server's calendars and the messages stay as
they were. A new setup after the calendar was deleted on the server drops it,
and sync --off takes the server calendars and their copies away."""

import base64
import datetime
import glob
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h
import test_sync as base

COLOUR = (200, 30, 100)
SERVER_COLOUR = "#C81E64FF"   # as Apple's clients write it, with the alpha


def dav(server, method, path, body=None, headers=None):
    url = "http://127.0.0.1:%d/%s/%s" % (server.port, base.USER, path)
    auth = base64.b64encode(("%s:%s" % (base.USER, base.PASSWORD)).encode()).decode()
    request = urllib.request.Request(url, data=body.encode() if body else None, method=method,
                                     headers=dict({"Authorization": "Basic " + auth,
                                                   "Content-Type": "text/xml; charset=utf-8"}, **(headers or {})))
    with urllib.request.urlopen(request, timeout=20) as answer:
        return answer.status, answer.read().decode()


def make_calendar(server, cal_id, name, colour=None):
    colour_prop = '<I:calendar-color>%s</I:calendar-color>' % colour if colour else ""
    dav(server, "MKCOL", cal_id + "/",
        '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav" '
        'xmlns:I="http://apple.com/ns/ical/"><D:set><D:prop><D:resourcetype><D:collection/><C:calendar/>'
        '</D:resourcetype><D:displayname>%s</D:displayname>%s</D:prop></D:set></D:mkcol>' % (name, colour_prop))


def put_event(server, cal_id, uid, day, summary):
    dav(server, "PUT", "%s/%s.ics" % (cal_id, uid),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//family//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:%s\r\n"
        "DTSTART;VALUE=DATE:%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
        % (uid, base.stamp(), day.strftime("%Y%m%d"), summary), {"Content-Type": "text/calendar"})


def summaries(server, cal_id):
    """The SUMMARY lines of every item of a calendar on the server, sorted."""
    _, body = dav(server, "REPORT", cal_id + "/",
                  '<?xml version="1.0"?><C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav">'
                  '<D:prop><C:calendar-data/></D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter>'
                  '</C:calendar-query>', {"Depth": "1"})
    return sorted(l.strip() for l in body.replace("&#13;", "").splitlines() if l.strip().startswith("SUMMARY:"))


def tool(s, *args):
    res = subprocess.run([s.path("quillmere-messages")] + list(args), capture_output=True, text=True,
                         timeout=120, env=dict(os.environ, HOME=s.home, XDG_RUNTIME_DIR=s.home))
    h.log(" ".join(args), "->", res.returncode, res.stdout.strip(), res.stderr.strip())
    return res


def years_view():
    v = h.plain_options()
    v.update({("Top Block", "Centre X"): "300", ("Top Block", "Centre Y"): "200",
              ("Top Block", "Pos X"): "40", ("Top Block", "Pos Y"): "-40",
              ("Top Block", "Size X"): "520", ("Top Block", "Size Y"): "520"})
    return v


def wait_pixels(s, label, test, timeout=15.0):
    deadline = time.time() + timeout
    while True:
        pic = s.screenshot(label, wid=s.wid)
        n = pic.count(COLOUR)
        if test(n) or time.time() > deadline:
            return n, pic
        time.sleep(0.4)


def copies(s):
    return sorted(glob.glob(s.path("quillmer.calendars/*/*.ics")))


def main(program_dir):
    this = datetime.date.today().year
    own = h.dat_line((this + 1, 6, 15, -1, -1), b"my own message")
    with tempfile.TemporaryDirectory() as root, h.Session(program_dir, "calendars_server") as s:
        server = base.Server(root)
        server.start()
        try:
            make_calendar(server, "quill", "Quillmere")
            make_calendar(server, "family", "Family", SERVER_COLOUR)
            for month in (2, 3):
                put_event(server, "family", "fam-%d" % month, datetime.date(this + 1, month, 10), "Family %d" % month)
            secret = os.path.join(root, "secret")
            with open(secret, "w") as f:
                f.write(base.PASSWORD + "\n")
            s.write("quillmer.dat", own)
            s.write("quillmer.ini", h.make_ini(years_view()))

            res = tool(s, "sync", "--setup", server.url, "--user", base.USER, "--password-command", "cat '%s'" % secret)
            h.check(res.returncode == 0, "set up: " + res.stdout + res.stderr)
            h.check("Family" in res.stdout and "#C81E64" in res.stdout, "the setup lists Family: " + res.stdout)
            listing = tool(s, "calendars").stdout
            h.check("Family\tserver\t#C81E64\tshown\t2 events" in listing, "Family is a server calendar: " + listing)
            h.check_equal(len(copies(s)), 2, "items in Family's copy after the setup")

            s.start()
            marked, pic = wait_pixels(s, "years-family", lambda n: n > 0)
            h.log("pixels of Family's colour at the years view:", marked, pic.path)
            h.check(marked >= 2 * 12, "Family's months are marked (%d pixels, %s)" % (marked, pic.path))

            # A third month on the server: the window's sync brings it.
            put_event(server, "family", "fam-9", datetime.date(this + 1, 9, 10), "Family 9")
            res = tool(s, "sync")
            h.check(res.returncode == 0 and "asked to sync" in res.stdout, "the window was asked: " + res.stdout)
            more, pic = wait_pixels(s, "years-family-more", lambda n: n > marked)
            h.check(more > marked, "September's mark shows after the sync (%d > %d, %s)" % (more, marked, pic.path))
            h.check_equal(len(copies(s)), 3, "items in Family's copy after the window's sync")
            h.check_equal(s.close(), 0, "exit code")

            # A copy changed and an item deleted here are never sent: the server's
            # side is read-only, and vdirsyncer puts both back within two syncs.
            family = ["SUMMARY:Family 2", "SUMMARY:Family 3", "SUMMARY:Family 9"]
            changed = [p for p in copies(s) if "fam-9" in open(p).read()][0]
            with open(changed) as f:
                text = f.read()
            with open(changed, "w") as f:
                f.write(text.replace("SUMMARY:Family 9", "SUMMARY:Changed here"))
            os.remove([p for p in copies(s) if "fam-2" in open(p).read()][0])
            for n in (1, 2):
                res = tool(s, "sync")
                h.check(res.returncode == 0, "sync %d with the window closed: %s%s" % (n, res.stdout, res.stderr))
                h.check_equal(summaries(server, "family"), family, "Family on the server after sync %d" % n)
            local = sorted(l.strip() for p in copies(s) for l in open(p) if l.startswith("SUMMARY:"))
            h.check_equal(local, family, "the copy put back as the server has it")
            h.check(not any(t.startswith("SUMMARY:Family") for t in summaries(server, "quill")),
                    "nothing of Family reached the messages' calendar")
            h.check_equal(s.read("quillmer.dat"), own, "the own messages")

            # Deleted on the server: the next setup drops it and its copy.
            dav(server, "DELETE", "family/")
            res = tool(s, "sync", "--setup", server.url, "--user", base.USER, "--password-command", "cat '%s'" % secret)
            h.check(res.returncode == 0 and "removed: \"Family\"" in res.stdout, "set up again: " + res.stdout + res.stderr)
            h.check("Family" not in tool(s, "calendars").stdout, "Family is gone from the listing")
            h.check_equal(copies(s), [], "copies after Family went from the server")

            make_calendar(server, "family", "Family", SERVER_COLOUR)
            put_event(server, "family", "fam-2", datetime.date(this + 1, 2, 10), "Family 2")
            res = tool(s, "sync", "--setup", server.url, "--user", base.USER, "--password-command", "cat '%s'" % secret)
            h.check(res.returncode == 0 and len(copies(s)) == 1, "Family back at a setup: " + res.stdout + res.stderr)
            res = tool(s, "sync", "--off")
            h.check(res.returncode == 0, "sync --off: " + res.stdout + res.stderr)
            h.check("Family" not in tool(s, "calendars").stdout, "no server calendar after sync --off")
            h.check_equal(copies(s), [], "copies after sync --off")
            h.check_equal(s.read("quillmer.dat"), own, "the own messages after sync --off")
        finally:
            server.stop()
    h.log("PASS")


if __name__ == "__main__":
    sys.exit(h.run(main))
