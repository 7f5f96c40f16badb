#!/usr/bin/env python3
"""Repeating messages in the sync, end to end against radicale (started here
on 127.0.0.1 on a free port) with python3-caldav as the phone: a weekly
series with an override and a left-out occurrence is one event on the server
with its RRULE, EXDATE and RECURRENCE-ID; an occurrence the phone changes
comes back as an override of the series; the phone's own weekly event with an
override arrives as one series (list --series), never as copies; one whose
override moved to another day, which a series cannot hold, arrives as today,
one message per occurrence; a second sync changes nothing on either side."""

import datetime
import os
import shutil
import sys
import tempfile

# test_sync brings python3-caldav (Debian's interpreter when this one lacks it).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_sync as ts
import harness as h


def monday_ahead(days):
    day = datetime.date.today() + datetime.timedelta(days=days)
    while day.weekday() != 0:
        day += datetime.timedelta(days=1)
    return day


def at(day, hour):
    return day.strftime("%Y%m%d") + "T%02d0000" % hour


def weekly_event(uid, first, hour, summary, extra_master="", extra=""):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:%s\r\n"
            "DTSTART:%s\r\nDTEND:%s\r\nSUMMARY:%s\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n%sEND:VEVENT\r\n%sEND:VCALENDAR\r\n"
            % (uid, ts.stamp(), at(first, hour), at(first, hour + 1), summary, extra_master, extra))


def override(uid, replaces, start, summary):
    return ("BEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:%s\r\nRECURRENCE-ID:%s\r\nDTSTART:%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\n"
            % (uid, ts.stamp(), replaces, start, summary))


def week(first, n):
    return first + datetime.timedelta(days=7 * n)


def occurrence_text(machine, day, hour):
    key = "%s %02d" % (day.isoformat(), hour)
    _, out = machine.tool("list", "--from", day.isoformat(), "--to", day.isoformat())
    h.log("%s: %s" % (key, out))
    return out


def server_events(phone):
    return {str(e.vobject_instance.vevent.uid.value): e.data for e in phone.cal.events()}


def case_series_both_ways(program_dir, root, server, secret):
    phone = ts.Phone(server)
    m = ts.Machine(program_dir, root, "a", server, secret)
    m.setup()
    first = monday_ahead(21)
    # Our series: made by the import, with an override and a left-out Monday.
    ours = os.path.join(root, "ours.ics")
    with open(ours, "w", newline="") as f:
        f.write(weekly_event("team-1", first, 9, "Team meeting", "EXDATE:%s\r\n" % at(week(first, 2), 9),
                             override("team-1", at(week(first, 1), 9), at(week(first, 1), 9), "Team meeting in room 4")))
    m.tool("import", ours)
    _, listed = m.tool("list", "--series")
    h.check("1 with its own text; 1 left out" in listed, "the import made one series: %s" % listed)
    _, out = m.sync()
    h.check("Sent: 1 new" in out, "the series counted as sent: %s" % out)
    events = server_events(phone)
    h.check_equal(list(events), ["team-1"], "the series is one event on the server")
    data = events["team-1"]
    h.check("RRULE:FREQ=WEEKLY" in data and "COUNT=6" in data, "its rule on the server")
    h.check("EXDATE" in data and at(week(first, 2), 9) in data, "its left-out Monday on the server")
    h.check_equal(data.count("BEGIN:VEVENT"), 2, "the master and one override")
    h.check("RECURRENCE-ID" in data and "Team meeting in room 4" in data, "the override on the server")

    # The phone changes one occurrence: an override of the series here.
    event = phone.find("team-1")
    event.data = event.data.replace("END:VCALENDAR", override("team-1", at(week(first, 3), 9), at(week(first, 3), 9),
                                                               "Offsite").rstrip("\r\n") + "\r\nEND:VCALENDAR")
    event.save()
    m.sync()
    _, listed = m.tool("list", "--series")
    h.check("2 with their own text; 1 left out" in listed, "the phone's change is an override here: %s" % listed)
    h.check("Offsite" in occurrence_text(m, week(first, 3), 9), "the changed Monday's text")
    h.check("Team meeting" not in occurrence_text(m, week(first, 2), 9), "the left-out Monday stays out")

    # The phone's weekly meeting with an override in place, and one whose
    # override moved to another day.
    tuesday = first + datetime.timedelta(days=1)
    phone.cal.save_event(weekly_event("standup-1", tuesday, 10, "Standup", extra=override(
        "standup-1", at(week(tuesday, 1), 10), at(week(tuesday, 1), 10), "Standup with the demo")))
    phone.cal.save_event(weekly_event("moved-1", tuesday, 14, "Review", extra=override(
        "moved-1", at(week(tuesday, 1), 14), at(week(tuesday, 1) + datetime.timedelta(days=1), 14), "Review moved")))
    m.sync()
    _, listed = m.tool("list", "--series")
    h.check("Standup" in listed and "Every week on Tuesday" in listed, "the phone's series is one series: %s" % listed)
    h.check("Review" not in listed, "the moved one is no series")
    dat = m.dat()
    h.check(b"Standup" not in dat, "no copies of the phone's series in the message file")
    h.check("Standup with the demo" in occurrence_text(m, week(tuesday, 1), 10), "its override")
    h.check_equal(dat.count(b"Review"), 6, "the one a series cannot hold: a message per occurrence")

    # Nothing more to do on either side.
    before = server_events(phone)
    series_file = open(m.path("quillmer.ser"), "rb").read()
    m.sync()
    h.check_equal(sorted(server_events(phone)), sorted(before), "no event added on the server")
    h.check_equal(server_events(phone)["team-1"], before["team-1"], "the series unchanged on the server")
    h.check_equal(open(m.path("quillmer.ser"), "rb").read(), series_file, "the series file unchanged")
    h.check_equal(m.dat().count(b"Review"), 6, "no copy twice")


def main(program_dir):
    root = tempfile.mkdtemp(prefix="quill-e2e-sync-series-")
    server = ts.Server(root)
    try:
        server.start()
        secret = os.path.join(root, "secret")
        with open(secret, "w") as f:
            f.write(ts.PASSWORD + "\n")
        os.chmod(secret, 0o600)
        case_series_both_ways(program_dir, root, server, secret)
    finally:
        server.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(h.run(main))
