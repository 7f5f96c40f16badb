#!/usr/bin/python3
"""Writes an iCalendar file of many events as a calendar program exports them,
for the import figures (bench/README.md): a Europe/Berlin VTIMEZONE; timed
events of 30 minutes every 10 minutes from 08:00 on 1 January of the first
year, every 10th of them all-day on its day instead, every 100th weekly with
COUNT=4. ical_bench.cpp builds the same file in memory.

Usage: ical_events.py OUT.ics [COUNT [FIRST_YEAR]]   (100000, next year)"""

import datetime as dt
import sys

VTIMEZONE = ("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
             "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
             "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\n"
             "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
             "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
             "END:VTIMEZONE\r\n")


def event(i, first_year):
    start = dt.datetime(first_year, 1, 1, 8, 0) + dt.timedelta(minutes=10 * i)
    lines = ["BEGIN:VEVENT", "UID:event-%d@bench.example" % i, "DTSTAMP:20260101T000000Z"]
    if i % 10 == 0:
        day = start.date()
        lines += ["DTSTART;VALUE=DATE:" + day.strftime("%Y%m%d"),
                  "DTEND;VALUE=DATE:" + (day + dt.timedelta(days=1)).strftime("%Y%m%d")]
    else:
        end = start + dt.timedelta(minutes=30)
        lines += ["DTSTART;TZID=Europe/Berlin:" + start.strftime("%Y%m%dT%H%M%S"),
                  "DTEND;TZID=Europe/Berlin:" + end.strftime("%Y%m%dT%H%M%S")]
    if i % 100 == 0:
        lines.append("RRULE:FREQ=WEEKLY;COUNT=4")
    lines += ["SUMMARY:Event %d: meeting\\, room %d\\; bring the notes" % (i, i % 50), "END:VEVENT"]
    return "\r\n".join(lines) + "\r\n"


def calendar(count, first_year):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quillmere bench//EN\r\n" + VTIMEZONE +
            "".join(event(i, first_year) for i in range(count)) + "END:VCALENDAR\r\n")


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    first_year = int(sys.argv[3]) if len(sys.argv) > 3 else dt.date.today().year + 1
    with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
        f.write(calendar(count, first_year))
