"""Reminders through the desktop's notification service: the real program
under a session bus of its own (dbus-run-session) with the tests' own
notification service recording every Notify call. A message on an hour, with
the minutes before set in the settings file so that its reminder falls due a
minute or two after the start: the call arrives once, with the block in words
and the text; a restart gives no second one; "Show" (ActionInvoked from the
service) puts the block at the middle at its own level (the hour's size of
the Level menu), so that its text can be read, as the saved view and a
picture of the screen show. Runs under openbox, as a desktop would. Without a
session bus the program runs as before and shows no box."""

import datetime
import json
import os
import signal
import subprocess
import time

import harness as h

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notification_service.py")
# The service needs Debian's python3-dbus and python3-gi, whatever Python runs this test.
SERVICE_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
TEXT = "Dentist <Dr Ng> & son"
WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


class Bus:
    """A session bus with the fake service on it, stopped again on exit."""

    def __init__(self, root, silent=False):
        tag = "-silent" if silent else ""
        self.address_file = os.path.join(root, "bus-address" + tag)
        self.record = os.path.join(root, "notify-calls%s.jsonl" % tag)
        self.command = os.path.join(root, "invoke")
        self.proc = subprocess.Popen(
            ["dbus-run-session", "--", SERVICE_PYTHON, SERVICE, self.address_file, self.record, self.command]
            + (["--silent"] if silent else []),
            start_new_session=True, preexec_fn=h._child_setup())
        deadline = time.time() + 15
        while not os.path.exists(self.address_file):
            h.check(self.proc.poll() is None, "the notification service ended (code %s)" % self.proc.returncode)
            h.check(time.time() < deadline, "the notification service did not start")
            time.sleep(0.1)
        with open(self.address_file) as f:
            self.address = f.read()

    def calls(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as f:
            return [json.loads(line) for line in f if line.strip()]

    def invoke(self, notification_id):
        with open(self.command + ".tmp", "w") as f:
            f.write("%d\n" % notification_id)
        os.rename(self.command + ".tmp", self.command)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.proc.wait(10)
        return False


def hour_ahead(now):
    """The next hour at least three minutes away, and the minutes before it that
    make its reminder fall due 60 to 120 seconds from now."""
    hour = now.replace(minute=0, second=0, microsecond=0) + datetime.timedelta(hours=1)
    if (hour - now).total_seconds() < 180:
        hour += datetime.timedelta(hours=1)
    minutes = int((hour - now).total_seconds() // 60) - 1
    return hour, minutes


def in_words(t):
    return "%s %d %s %d %02d:00" % (WEEKDAYS[t.weekday()], t.day, MONTHS[t.month - 1], t.year, t.hour)


def main(program_dir):
    with h.Session(program_dir, "reminders", window_manager=True) as s, Bus(s.root) as bus:
        now = datetime.datetime.now()
        hour, minutes = hour_ahead(now)
        key = (hour.year, hour.month, hour.day, hour.hour, -1)
        s.write("quillmer.dat", h.dat_line(key, TEXT))
        values = h.plain_options()
        s.write("quillmer.ini", h.make_ini(values) + b"[Reminders]\r\nOn=1\r\nMinutes Before=%d\r\n" % minutes)
        s.extra_env["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        due = hour - datetime.timedelta(minutes=minutes)
        h.log("message on", hour, "minutes before", minutes, "due", due)

        s.start()
        h.check_equal(bus.calls(), [], "no reminder before its time")
        deadline = time.time() + (due - datetime.datetime.now()).total_seconds() + 30
        while not bus.calls() and time.time() < deadline:
            time.sleep(0.5)
        calls = bus.calls()
        h.check_equal(len(calls), 1, "one Notify call once the reminder falls due")
        arrived = datetime.datetime.now()
        h.check(arrived >= due - datetime.timedelta(seconds=1), "not early: %s, due %s" % (arrived, due))
        call = calls[0]
        h.check_equal(call["summary"], "Quillmere", "the title")
        # The service reads markup, so the text's own < and & come escaped.
        h.check_equal(call["body"], in_words(hour) + "\n" + "Dentist &lt;Dr Ng&gt; &amp; son", "the body")
        h.check_equal(call["app_name"], "Quillmere", "the application's name")
        h.check("show" in call["actions"][0::2] and "Show" in call["actions"][1::2], "a Show action: %r" % call["actions"])
        h.check("image-data" in call["hints"], "the program's icon goes along: %r" % list(call["hints"]))

        time.sleep(3)
        h.check_equal(len(bus.calls()), 1, "still one call a while later")

        s.screenshot("before-show")
        bus.invoke(call["id"])
        time.sleep(1.5)
        s.screenshot("after-show")
        s.close()
        raw = s.read("quillmer.ini")
        ini = h.ini_dict(raw)
        top = h.top_block(raw)
        h.check_equal(ini[("Reminders", "Minutes Before")], str(minutes), "the minutes before are kept")
        this_year = datetime.date.today().year
        rect = h.block_rect((top["Pos X"], top["Pos Y"], top["Size X"], top["Size Y"]), this_year, key)
        cx, cy = h.centre_of(rect)
        h.check_close(cx, top["Centre X"], "Show puts the block at the middle (x)", tol=1e-6)
        h.check_close(cy, top["Centre Y"], "Show puts the block at the middle (y)", tol=1e-6)
        h.check_equal(top["Size X"], 26600.0, "at the hour's size, as the Level menu's Hour gives it")
        h.check_equal(top["Size Y"], 26600.0, "at the hour's size (y)")
        rem = s.read("quillmer.rem").decode("utf-8")
        h.check_equal(len(rem.splitlines()), 1, "one reminder recorded in quillmer.rem: %r" % rem)

        s.start()
        time.sleep(4)
        h.check_equal(len(bus.calls()), 1, "a restart gives no second reminder")
        s.close()

        # No session bus at all: the program starts and runs as before, no box.
        today = datetime.date.today()
        s.write("quillmer.dat", h.dat_line((today.year, today.month, today.day, -1, -1), "today"))
        os.remove(s.path("quillmer.rem"))
        s.extra_env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(s.root, "no-bus-here")
        s.start()
        time.sleep(2)
        h.check_equal(s.boxes(), [], "no box without a session bus")
        h.check(s.running(), "the program runs on")
        s.screenshot("no-bus-notice")
        h.check(not s.exists("quillmer.rem"), "nothing recorded as given")
        h.check_equal(s.close(), 0, "and ends as usual")


if __name__ == "__main__":
    raise SystemExit(h.run(main))
