#!/usr/bin/python3
"""quillmere-messages against an independent reader (python3-icalendar):
the export of a message file of every level, with texts that need escaping,
8-bit bytes and lines long enough to fold, reads as the same events there;
the calendar files of other programs give the same records in our import
(as copies and as repeating messages) as python3-icalendar, with dateutil
expanding their recurrences, says they hold; and the repeating messages of
the export and of quillmer.ser expand there to the occurrences list shows.

Usage: independent_reader_test.py TOOL FIXTURES_DIR"""

import collections
import datetime as dt
import os
import re
import subprocess
import sys
import tempfile

import icalendar
import pytz
from dateutil import rrule

ZONE = "Europe/Berlin"
TOOL, FIXTURES = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def run_tool(folder, *args):
    env = dict(os.environ, TZ=ZONE)
    res = subprocess.run([TOOL, "--folder", folder] + list(args), capture_output=True, env=env, timeout=60)
    if res.returncode != 0:
        print(res.stdout.decode(errors="replace") + res.stderr.decode(errors="replace"))
    check(res.returncode == 0, "%s exits 0" % " ".join(args))
    return res.stdout


def dat_line(key, text):
    return b"%6d%4d%4d%4d%4d " % key + text + b"\r\n"


# ---- the export, read by python3-icalendar ----

LONG = "Lesung: " + ", ".join("Kapitel %d über Übergänge" % i for i in range(1, 25))
EXPORTED = [
    ((2027, -1, -1, -1, -1), "Das Jahr, mit Komma; und Semikolon".encode()),
    # A backslash followed by "n" is left out: python3-icalendar 4 reads the
    # escaped backslash of "\\n" as the start of a line break.
    ((2028, 2, -1, -1, -1), "Februar \\ ein Backslash, \\ noch einer".encode()),
    ((2027, 12, 31, -1, -1), "Silvester – Ünïcødé 🎉".encode()),
    ((2027, 6, 1, 23, -1), LONG.encode()),
    ((2027, 6, 1, 10, 45), 'quarter; with "quotes", commas, \\ and :'.encode()),
    ((2027, 6, 2, -1, -1), b"caf\xe9 in Latin-1"),
    ((2027, 6, 3, 8, -1), b"two\nlines\tand a tab"),
    ((2001, 1, 1, -1, -1), b"long past"),
]


def block_span(key):
    """The block's start and end, as dates for a year, month or day, else as floating times."""
    y, m, d, h, q = key
    if m < 0:
        return dt.date(y, 1, 1), dt.date(y + 1, 1, 1)
    if d < 0:
        return dt.date(y, m, 1), (dt.date(y + 1, 1, 1) if m == 12 else dt.date(y, m + 1, 1))
    if h < 0:
        return dt.date(y, m, d), dt.date(y, m, d) + dt.timedelta(days=1)
    start = dt.datetime(y, m, d, h, max(q, 0))
    return start, start + (dt.timedelta(hours=1) if q < 0 else dt.timedelta(minutes=15))


def text_of(raw):
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def case_export_reads_as_the_same_events():
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "quillmer.dat"), "wb") as f:
            f.write(b"".join(dat_line(k, t) for k, t in EXPORTED))
        out = os.path.join(folder, "out.ics")
        run_tool(folder, "export", out)
        with open(out, "rb") as f:
            data = f.read()
        check(max(len(line) for line in data.split(b"\r\n")) <= 75, "the export folds its lines")
        events = icalendar.Calendar.from_ical(data).walk("VEVENT")
        check(len(events) == len(EXPORTED), "one event a record")
        for (key, raw), event in zip(EXPORTED, events):
            start, end = block_span(key)
            got = (str(event["SUMMARY"]), event["DTSTART"].dt, event["DTEND"].dt)
            want = (text_of(raw), start, end)
            check(got == want and type(got[1]) is type(start), "%r: %r" % (key, got))


# ---- other programs' files: our import against python3-icalendar and dateutil ----

def now_local():
    return dt.datetime.now(pytz.timezone(ZONE)).replace(tzinfo=None)


def to_local(value):
    """A DTSTART's value on the local clock: aware times are turned, floating ones kept."""
    if isinstance(value, dt.datetime) and value.tzinfo is not None:
        return value.astimezone(pytz.timezone(ZONE)).replace(tzinfo=None)
    return value


def key_of(start, end):
    if not isinstance(start, dt.datetime):
        end = end or start + dt.timedelta(days=1)
        if start.month == 1 and start.day == 1 and end == dt.date(start.year + 1, 1, 1):
            return (start.year, -1, -1, -1, -1)
        if start.day == 1 and end == block_span((start.year, start.month, -1, -1, -1))[1]:
            return (start.year, start.month, -1, -1, -1)
        return (start.year, start.month, start.day, -1, -1)
    if start.minute == 0 and start.second == 0:
        return (start.year, start.month, start.day, start.hour, -1)
    return (start.year, start.month, start.day, start.hour, start.minute // 15 * 15)


def begun(key, now):
    start = block_span(key)[0]
    if not isinstance(start, dt.datetime):
        start = dt.datetime(start.year, start.month, start.day)
    return start <= now


def wall(value, zone):
    """A time as the wall clock of the event's zone shows it, without the zone."""
    if isinstance(value, dt.datetime):
        if value.tzinfo is not None and zone is not None:
            value = value.astimezone(zone)
        return value.replace(tzinfo=None)
    return dt.datetime(value.year, value.month, value.day)


def in_zone(wall_time, zone, as_date):
    if as_date:
        return wall_time.date()
    return zone.localize(wall_time) if zone is not None else wall_time


def times_of(prop):
    if prop is None:
        return []
    props = prop if isinstance(prop, list) else [prop]
    return [d.dt for p in props for d in p.dts]


def day_named(value):
    """The day a time names as the RECURRENCE-ID of an all-day series: the
    nearest midnight on its own clock (a UTC time on the local clock)."""
    if not isinstance(value, dt.datetime):
        return dt.datetime(value.year, value.month, value.day)
    if value.tzinfo is not None and value.utcoffset() == dt.timedelta(0) and str(value.tzinfo) == "UTC":
        value = to_local(value)
    day = dt.datetime(value.year, value.month, value.day)
    return day + dt.timedelta(days=1) if value.hour >= 12 else day


def occurrences(master, moved, last_year):
    """The starts of a recurring event's occurrences up to the end of last_year,
    without those its EXDATEs take out or its RECURRENCE-ID events replace."""
    start = master["DTSTART"].dt
    zone = getattr(start, "tzinfo", None)
    as_date = not isinstance(start, dt.datetime)
    rule = [wall(start, zone)]
    if "RRULE" in master:
        recur = dict(master["RRULE"])
        until = recur.pop("UNTIL", [None])[0]
        rule = rrule.rrulestr(icalendar.vRecur(recur).to_ical().decode(), dtstart=wall(start, zone))
        if until is not None:
            rule = rule.replace(until=wall(until, zone))
    named = day_named if as_date else (lambda t: wall(t, zone))
    gone = {wall(t, zone) for t in times_of(master.get("EXDATE"))} | {named(t) for t in moved}
    limit = dt.datetime(last_year + 1, 1, 1)
    walls = []
    for w in rule:
        if w >= limit:
            break
        if w not in gone:
            walls.append(w)
    walls += [wall(t, zone) for t in times_of(master.get("RDATE"))]
    return [in_zone(w, zone, as_date) for w in sorted(walls)]


def in_calendar_zone(value, zone):
    """A floating time of a calendar with an X-WR-TIMEZONE is in that zone."""
    if zone is not None and isinstance(value, dt.datetime) and value.tzinfo is None:
        return zone.localize(value)
    return value


def expected_records(components, now):
    events = [e for c in components for e in c.walk("VEVENT")]
    names = [str(c["X-WR-TIMEZONE"]) for c in components if "X-WR-TIMEZONE" in c]
    calendar_zone = pytz.timezone(names[0]) if names else None
    for e in events:
        for name in ("DTSTART", "DTEND"):
            if name in e:
                e[name].dt = in_calendar_zone(e[name].dt, calendar_zone)
    moved = collections.defaultdict(list)
    for e in events:
        if "RECURRENCE-ID" in e:
            moved[str(e["UID"])].append(e["RECURRENCE-ID"].dt)
    records = collections.Counter()
    for e in events:
        if str(e.get("STATUS", "")).upper() == "CANCELLED":
            continue
        start = e["DTSTART"].dt
        length = (e["DTEND"].dt - start) if "DTEND" in e else None
        recurs = ("RRULE" in e or "RDATE" in e) and "RECURRENCE-ID" not in e
        starts = occurrences(e, moved[str(e["UID"])], now.year + 3) if recurs else [start]
        for s in starts:
            key = key_of(to_local(s), to_local(s + length) if length is not None else None)
            if not begun(key, now):
                records[(key, str(e["SUMMARY"]))] += 1
    return records


def unescape_tsv(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def listed_records(folder, *options):
    records = collections.Counter()
    for line in run_tool(folder, "list", "--format", "tsv", *options).decode().splitlines():
        fields = line.split("\t", 5)
        records[(tuple(int(f) for f in fields[:5]), unescape_tsv(fields[5]))] += 1
    return records


def imported_records(fixture, *options):
    """What list shows after the import, and how many repeating messages it made.
    list shows an occurrence whose block has begun and not ended; the import
    adds none, so those are left out here."""
    with tempfile.TemporaryDirectory() as folder:
        run_tool(folder, "import", fixture, *options)
        now = now_local()
        records = collections.Counter({r: n for r, n in listed_records(folder).items() if not begun(r[0], now)})
        series = os.path.join(folder, "quillmer.ser")
        made = 0
        if os.path.exists(series):
            with open(series, "rb") as f:
                made = sum(1 for e in icalendar.Calendar.from_ical(f.read()).walk("VEVENT") if "RRULE" in e)
        return records, made


def unfolded(data):
    """The lines unfolded as bytes, as a reader must before decoding them:
    one fixture folds inside a four-byte character, which python3-icalendar 4
    decodes line by line into replacement characters. Before that, the bytes
    as python3-icalendar 4 takes them: UTF-8 without its mark (Python's own
    codec decodes UTF-16) and lines ending in CR LF (it splits at LF)."""
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        data = data.decode("utf-16").encode("utf-8")
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    data = re.sub(rb"\r\n|\r|\n", b"\r\n", data)
    return data.replace(b"\r\n ", b"").replace(b"\r\n\t", b"")


# The files of other programs that python3-icalendar reads as we do; it
# knows no Windows display names ("(UTC-05:00) Eastern Time ..."), so the
# file of those is left to our own tests.
OTHER_PROGRAMS = ("gnome_calendar.ics", "google_calendar.ics", "thunderbird.ics", "lotus_notes_cr.ics",
                  "outlook_utf8_bom.ics", "windows_calendar_utf16.ics", "bare_vevent.ics",
                  "partial_vtimezone.ics", "x_wr_timezone_text.ics", "outlook_moved_all_day.ics",
                  "exchange_moved_all_day.ics")


def case_fixtures_give_what_the_other_reader_reads():
    """Each file as copies (--expand) and as repeating messages where its
    recurring events can be: list shows the same either way."""
    series_made = 0
    for name in OTHER_PROGRAMS:
        path = os.path.join(FIXTURES, name)
        with open(path, "rb") as f:
            components = icalendar.Calendar.from_ical(unfolded(f.read()), multiple=True)
        expected = expected_records(components, now_local())
        check(sum(expected.values()) > 0, "%s: the other reader finds events still to come" % name)
        for options, how in (((), "as series"), (("--expand",), "with --expand")):
            got, made = imported_records(path, *options)
            series_made += made
            check(got == expected, "%s %s: %d records as the other reader reads them (only ours: %s; only its: %s)"
                  % (name, how, sum(got.values()), sorted((got - expected).items()),
                     sorted((expected - got).items())))
            if options:
                check(made == 0, "%s with --expand: no repeating message" % name)
    check(series_made >= 3, "the files' recurring events gave %d repeating messages" % series_made)


# ---- repeating messages: the export and quillmer.ser, expanded by dateutil ----

LEVELS = {"MONTH": 1, "DAY": 2, "HOUR": 3, "QUARTER-HOUR": 4}


def key_at(start, level):
    """The block of a series' level that an occurrence starts."""
    y, m, d = start.year, start.month, start.day
    h, q = (start.hour, start.minute) if isinstance(start, dt.datetime) else (0, 0)
    return ((y, m, -1, -1, -1), (y, m, d, -1, -1), (y, m, d, h, -1), (y, m, d, h, q))[level - 1]


def ends_after(key, now):
    end = block_span(key)[1]
    if not isinstance(end, dt.datetime):
        end = dt.datetime(end.year, end.month, end.day)
    return end > now


def records_of_calendar(data, now):
    """What list should show of a file of ours: each plain event on its block,
    each series at every occurrence dateutil gives whose block ends after now,
    up to the end of the third year after this one, with the texts of its
    RECURRENCE-ID events."""
    events = icalendar.Calendar.from_ical(data).walk("VEVENT")
    own = {(str(e["UID"]), wall(e["RECURRENCE-ID"].dt, None)): str(e["SUMMARY"])
           for e in events if "RECURRENCE-ID" in e}
    records = collections.Counter()
    series = 0
    for e in events:
        if "RECURRENCE-ID" in e:
            continue
        if "RRULE" not in e:
            records[(key_of(e["DTSTART"].dt, e["DTEND"].dt), str(e["SUMMARY"]))] += 1
            continue
        series += 1
        level = LEVELS[str(e["X-QUILLMERE-BLOCK"])]
        for start in occurrences(e, [], now.year + 3):
            key = key_at(start, level)
            if ends_after(key, now):
                text = own.get((str(e["UID"]), wall(start, None)), str(e["SUMMARY"]))
                records[(key, text)] += 1
    return records, series


def case_series_read_by_the_other_reader():
    now = now_local()
    day = (now + dt.timedelta(days=2)).date()
    monday = day + dt.timedelta(days=(7 - day.weekday()) % 7)
    month = dt.date(day.year + (day.month == 12), day.month % 12 + 1, 1)
    adds = [
        ("%s 09" % monday, "Team", "--repeat", "weekly", "--on", "MO,TH", "--until", str(monday + dt.timedelta(days=200))),
        (month.strftime("%Y-%m"), "Rent", "--repeat", "monthly", "--count", "14"),
        ("%s 18:30" % (month + dt.timedelta(days=8)), "Club", "--repeat", "monthly", "--weekday-of-month"),
        (str(day), "Water the plants", "--repeat", "daily", "--every", "3", "--count", "40"),
        (str(day + dt.timedelta(days=5)), "Birthday", "--repeat", "yearly"),
        (str(day + dt.timedelta(days=1)), "A plain message"),
    ]
    first = dt.datetime.combine(monday + dt.timedelta(days=2), dt.time(10, 15))
    stamp = lambda t: t.strftime("%Y%m%dT%H%M%S")
    week = dt.timedelta(days=7)
    imported = ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
                "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:%s\r\n"
                "RRULE:FREQ=WEEKLY;COUNT=8\r\nEXDATE:%s\r\nSUMMARY:Choir\r\nEND:VEVENT\r\n"
                "BEGIN:VEVENT\r\nUID:w1\r\nDTSTAMP:20260101T000000Z\r\nRECURRENCE-ID:%s\r\nDTSTART:%s\r\n"
                "SUMMARY:Choir (concert)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                % (stamp(first), stamp(first + week), stamp(first + 2 * week), stamp(first + 2 * week)))
    with tempfile.TemporaryDirectory() as folder:
        for args in adds:
            run_tool(folder, "add", *args)
        ics = os.path.join(folder, "in.ics")
        with open(ics, "w") as f:
            f.write(imported)
        out = run_tool(folder, "import", ics).decode()
        check("Added 1 repeating message:" in out, "the recurring event comes in as a repeating message: " + out)
        listed = listed_records(folder)
        export = os.path.join(folder, "out.ics")
        run_tool(folder, "export", export)
        with open(export, "rb") as f:
            exported, exported_series = records_of_calendar(f.read(), now)
        with open(os.path.join(folder, "quillmer.ser"), "rb") as f:
            stored, stored_series = records_of_calendar(f.read(), now)
        with open(os.path.join(folder, "quillmer.dat"), "rb") as f:
            plain = f.read().decode().count("\r\n")
        check(exported_series == stored_series == 6, "six series in the export and in quillmer.ser")
        check(plain == 1 and ((day + dt.timedelta(days=1)).timetuple()[:3] + (-1, -1), "A plain message") in exported,
              "the plain message is in the message file and the export")
        check(("Choir (concert)" in [t for _, t in listed]) and listed == exported,
              "the export expands as list shows (only ours: %s; only its: %s)"
              % (sorted((listed - exported).items()), sorted((exported - listed).items())))
        stored[(tuple((day + dt.timedelta(days=1)).timetuple()[:3]) + (-1, -1), "A plain message")] += 1
        check(listed == stored, "quillmer.ser expands as list shows (only ours: %s; only its: %s)"
              % (sorted((listed - stored).items()), sorted((stored - listed).items())))


if __name__ == "__main__":
    case_export_reads_as_the_same_events()
    case_fixtures_give_what_the_other_reader_reads()
    case_series_read_by_the_other_reader()
    sys.exit(1 if failures else 0)
