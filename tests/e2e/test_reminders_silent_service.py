"""Reminders with a notification service that takes every call and never
answers (the tests' own, with --silent), and three reminders due at the start.
The window answers input at once all the while, a SIGTERM ends the program
within a second even while the calls wait, and the service is asked once, not
again before the next quarter-hour."""

import datetime
import os
import signal
import subprocess
import time

import harness as h
from test_reminders import Bus

# Every measured answer comes within this; a service that holds the window's
# thread takes three seconds a call.
QUICK = 1.0
PROBE_SECONDS = 8


def quarter_hours_between(a, b):
    """How many quarter-hour boundaries lie in (a, b]."""
    def index(t):
        return int(t.timestamp() // 900)
    return index(b) - index(a)


def write_due_reminders(s):
    """Three messages on the next hours, all of them reminded from now on."""
    now = datetime.datetime.now()
    first = now.replace(minute=0, second=0, microsecond=0) + datetime.timedelta(hours=2)
    lines = b"".join(h.dat_line((t.year, t.month, t.day, t.hour, -1), "due %d" % i)
                     for i, t in enumerate(first + datetime.timedelta(hours=n) for n in range(3)))
    s.write("quillmer.dat", lines)
    s.write("quillmer.ini", h.make_ini(h.plain_options()) + b"[Reminders]\r\nOn=1\r\nMinutes Before=600\r\n")


def time_to_exit(proc):
    sent = time.monotonic()
    os.kill(proc.pid, signal.SIGTERM)
    try:
        status = proc.wait(30)
    except subprocess.TimeoutExpired:
        proc.kill()
        raise h.TestFailure("SIGTERM did not end the program within 30 s")
    return time.monotonic() - sent, status


def sigterm_while_the_calls_wait(s):
    """The program is told to end two seconds after its start, while its calls to
    the service have not timed out yet."""
    s.start_x()
    out = open(os.path.join(s.artifacts, "program-output.txt"), "ab")
    proc = subprocess.Popen([s.path("quillmere")], cwd=s.root, env=dict(s.env(), **s.extra_env),
                            stdout=out, stderr=out, start_new_session=True, preexec_fn=h._child_setup())
    out.close()
    time.sleep(2.0)
    h.check(proc.poll() is None, "the program runs (code %s)" % proc.returncode)
    took, status = time_to_exit(proc)
    h.log("SIGTERM with the calls waiting: ended in %.2f s, status %s" % (took, status))
    h.check(took < QUICK, "SIGTERM ends the program within a second while the service keeps it waiting: %.2f s" % took)
    h.check_equal(status, 0, "and the session ends saved")


def probe_input(s):
    """Opens and closes a dialog by its key again and again: each opens at once."""
    slowest = 0.0
    deadline = time.monotonic() + PROBE_SECONDS
    while time.monotonic() < deadline:
        before = s.windows()
        s.focus()
        sent = time.monotonic()
        s.x("xdotool", "key", "ctrl+c")
        w = s.wait_window("^Select Colo", exclude=before, timeout=30)
        took = time.monotonic() - sent
        slowest = max(slowest, took)
        h.check(took < QUICK, "the window answers a key within a second: %.2f s" % took)
        s.key("Escape", wid=w)
        s.wait_gone(w, timeout=10)
    h.log("slowest answer to a key: %.2f s" % slowest)


def main(program_dir):
    with h.Session(program_dir, "reminders_silent_service") as s, Bus(s.root, silent=True) as bus:
        write_due_reminders(s)
        s.extra_env["DBUS_SESSION_BUS_ADDRESS"] = bus.address

        sigterm_while_the_calls_wait(s)

        began = datetime.datetime.now()
        started = time.monotonic()
        s.start()
        took = time.monotonic() - started
        h.log("window shown in %.2f s" % took)
        h.check(took < 8, "the window opens without waiting for the service: %.2f s" % took)
        probe_input(s)
        asked = [c["silent"] for c in bus.calls()]
        h.log("calls the service saw:", asked)
        # Both starts asked; each asks again at most once a quarter-hour.
        most = 2 * (1 + quarter_hours_between(began, datetime.datetime.now()))
        h.check(0 < len(asked) <= most, "the service is asked once, not at every check: %r" % asked)
        h.check(not s.exists("quillmer.rem"), "nothing counts as given")
        h.check(s.running(), "the program runs on")
        took, status = time_to_exit(s.proc)
        s.proc = None
        h.log("SIGTERM later: ended in %.2f s" % took)
        h.check(took < QUICK, "SIGTERM ends the program within a second: %.2f s" % took)
        h.check_equal(status, 0, "and the session ends saved")


if __name__ == "__main__":
    raise SystemExit(h.run(main))
