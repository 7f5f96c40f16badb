#!/usr/bin/env python3
"""A refresh of a 5,000-event feed while the user zooms: held_zoom.py's
window (its own Xvfb under openbox, maximised, 2,000 messages, 3D, frame rate
9, opening on 15 June next year) with one subscribed feed of 5,000 events
over the years shown (most on days, some at hours, a few weekly recurrences;
some on the days around 15 June), served on 127.0.0.1 by the calendars'
test server, shown and with its reminders on. Each run holds the zoom in and
out twice: first with nothing else going on, then while
`quillmere-messages calendars refresh` runs again and again beside the
window (the feed changed each time), so that the window reads the new copy
on its loader thread, and follows the reminders on its own, while it
zooms. The frame probe (QUILLMERE_FRAME_TIMES) times each pass.

Usage: bench/calendar_refresh.py --build DIR [--repeat K] [--cpus N]

Prints held_zoom.py's table for both (the holds "in" and "out" together),
how many refreshes ended while the zoom was held (each one a load of the copy
by the window), and how long one load of the copy takes on its own
(`list --calendar`, which reads the copy as the window's loader does)."""

import argparse
import datetime
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness as h  # noqa: E402
import held_zoom as hz  # noqa: E402

FEED_SERVER = os.path.join(HERE, "..", "tests", "calendars", "feed_server.py")
EVENTS = 5000


def feed(count, generation):
    """count events from today over the years the calendar shows; the first
    event's text names the generation, so that each refresh brings a change."""
    today = datetime.date.today()
    end = datetime.date(today.year + 4, 1, 1)
    span = (end - today).days
    focus = datetime.date(today.year + 1, 6, 15)
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//bench//feed//EN", "X-WR-CALNAME:Fixtures"]
    for i in range(count):
        # A tenth on the fortnight around the day the zoom holds on.
        if i % 10 == 0:
            d = focus + datetime.timedelta(days=(i // 10) % 15 - 7)
        else:
            d = today + datetime.timedelta(days=i * span // count)
        text = "Fixture %d: home against the visitors%s" % (i, " (%d)" % generation if i == 0 else "")
        lines += ["BEGIN:VEVENT", "UID:bench-%d@feed.example" % i, "DTSTAMP:20260101T000000Z"]
        if i % 3 == 0:
            lines += ["DTSTART;VALUE=DATE:%s" % d.strftime("%Y%m%d")]
        else:
            hour = 8 + i % 12
            lines += ["DTSTART:%sT%02d0000" % (d.strftime("%Y%m%d"), hour),
                      "DTEND:%sT%02d0000" % (d.strftime("%Y%m%d"), hour + 1)]
        if i % 500 == 1:
            lines += ["RRULE:FREQ=WEEKLY;COUNT=20"]
        lines += ["SUMMARY:%s" % text, "END:VEVENT"]
    lines.append("END:VCALENDAR")
    return ("\r\n".join(lines) + "\r\n").encode()


def tool(s, *args, timeout=300):
    return subprocess.run([s.path("quillmere-messages"), "--folder", s.dir, "calendars"] + list(args),
                          capture_output=True, text=True, timeout=timeout)


class t_refresher:
    """Refreshes the feed again and again, the feed changed before each, until stopped."""

    def __init__(self, s, served):
        self.s, self.served = s, served
        self.ends, self.failures = [], 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        generation = 1
        while not self.stop.is_set():
            with open(os.path.join(self.served, "feed.ics"), "wb") as f:
                f.write(feed(EVENTS, generation))
            generation += 1
            if tool(self.s, "refresh").returncode == 0:
                self.ends.append(time.time())
            else:
                self.failures += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def holds(s, centre, frames_path):
    n_in = hz.steps_in(hz.START_SIZE)
    in_passes, in_cpu = hz.hold(s, centre, 1, (n_in - 1) * hz.INTERVAL + hz.MARGIN, frames_path)
    top = in_passes[-1][3][0] if in_passes else hz.START_SIZE
    out_passes, out_cpu = hz.hold(s, centre, 3, (hz.steps_out(top) - 1) * hz.INTERVAL + hz.MARGIN, frames_path)
    return hz.figures(in_passes + out_passes, in_cpu + out_cpu)


def one_run(program_dir, args, run):
    cwd = os.getcwd()
    work = tempfile.mkdtemp(prefix="quill-cal-refresh-")
    os.chdir(work)
    served = os.path.join(work, "served")
    os.makedirs(served)
    with open(os.path.join(served, "feed.ics"), "wb") as f:
        f.write(feed(EVENTS, 0))
    server = subprocess.Popen([sys.executable, FEED_SERVER, served], stdout=subprocess.PIPE)
    try:
        url = "http://127.0.0.1:%d/feed.ics" % int(server.stdout.readline())
        h.SCREEN = hz.SCREEN
        with h.Session(program_dir, "calendar_refresh_%d" % run, window_manager=True) as s:
            s.write("quillmer.ini", h.make_ini(hz.settings(True, False)))
            s.write("quillmer.dat", hz.spread_messages(hz.MESSAGES, datetime.date.today()))
            res = tool(s, "subscribe", url, "--name", "Fixtures")
            if res.returncode != 0:
                raise SystemExit("not subscribed: " + res.stdout + res.stderr)
            config = s.path("quillmer.cal")
            with open(config) as f:
                text = f.read()
            with open(config, "w") as f:
                f.write(text.replace("reminders=no", "reminders=yes"))
            started = time.time()
            res = tool(s, "refresh")
            refresh_s = time.time() - started
            started = time.time()
            listed = subprocess.run([s.path("quillmere-messages"), "--folder", s.dir, "list", "--calendar",
                                     "Fixtures"], capture_output=True, text=True, timeout=300)
            load_s = time.time() - started
            events = len(listed.stdout.splitlines())
            frames_path = os.path.join(s.root, "frames.txt")
            s.extra_env = {"QUILLMERE_FRAME_TIMES": frames_path}
            s.start(limits=hz.cpu_limits(args.cpus))
            # The window's own refresh at its start has ended and been read.
            s.settle(2.0)
            time.sleep(refresh_s + load_s + 2.0)
            centre = hz.find_centre(s)
            quiet = holds(s, centre, frames_path)
            with t_refresher(s, served) as r:
                time.sleep(0.2)
                began = time.time()
                busy = holds(s, centre, frames_path)
                ended = time.time()
            during = len([t for t in r.ends if began <= t <= ended])
            s.close()
    finally:
        server.terminate()
        server.wait()
        os.chdir(cwd)
        subprocess.run(["rm", "-rf", work])
    return {"quiet": quiet, "refreshing": busy, "during": during, "failures": r.failures,
            "refresh_s": refresh_s, "load_s": load_s, "events": events}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", required=True, help="a build folder: DIR/quillmere/quillmere is run")
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--cpus", type=int, default=0, help="run the program on this many CPUs")
    args = ap.parse_args()
    program_dir = os.path.join(os.path.abspath(args.build), "quillmere")
    if not os.path.isfile(os.path.join(program_dir, "quillmere")):
        raise SystemExit("no program at %s/quillmere" % program_dir)
    print("program: %s; %d messages, a feed of %d events shown with its reminders on, 3D, frame rate 9"
          % (program_dir, hz.MESSAGES, EVENTS))
    hz.machine("start")
    runs = []
    for k in range(args.repeat):
        r = one_run(program_dir, args, k)
        runs.append(r)
        print("run %d: a refresh alone %.1f s, a load of the copy alone %.2f s (%d events listed); %d refreshes "
              "ended during the holds, %d failed" % (k + 1, r["refresh_s"], r["load_s"], r["events"], r["during"],
                                                     r["failures"]), flush=True)
    hz.machine("end")
    spread = len(runs) > 1
    head = ["holds"] + [name for name, _ in hz.COLUMNS]
    rows = []
    for phase in ("quiet", "refreshing"):
        got = [r[phase] for r in runs if r[phase] is not None]
        rows.append([phase] + ([hz.cell([g[name] for g in got], form, spread) for name, form in hz.COLUMNS]
                               if got else ["-"] * len(hz.COLUMNS)))
    hz.print_rows(head, rows)
    print("(in and out together; wall and cpu in ms per pass over the new sizes' passes%s)"
          % ("; median [smallest-largest] of %d runs" % len(runs) if spread else ""))
    print("refreshes ended during the holds: median %d" % statistics.median(r["during"] for r in runs))


if __name__ == "__main__":
    main()
