#!/usr/bin/env python3
"""The sync's faults as a user meets them, against two real CalDAV servers:
Debian's radicale (with passwords) and xandikos (without), each started here
on 127.0.0.1 on a free port. Two program folders are two machines synced by
the companion command; python3-caldav is a phone. Each case has a calendar of
its own. Then a soak: random entries, changes, deletions and conflicts on the
three sides, the server down for a while and a password change, after which
the three sides agree and no text was lost or given twice."""

import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import caldav
except ImportError:
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h
import test_sync as base

TOOL = base.TOOL
USER = base.USER


class Radicale(base.Server):
    auth = True

    def __init__(self, root):
        super().__init__(root)
        self.users = os.path.join(self.root, "users")
        self.account_url = "http://127.0.0.1:%d/%s/" % (self.port, USER)
        self.password = base.PASSWORD

    def client(self):
        return caldav.DAVClient(self.account_url, username=USER, password=self.password)

    def set_password(self, password):
        subprocess.run(["htpasswd", "-B", "-b", self.users, USER, password], check=True, capture_output=True)
        self.password = password


class Xandikos:
    auth = False

    def __init__(self, root):
        self.root = os.path.join(root, "xandikos")
        os.makedirs(self.root)
        self.port = base.free_port()
        self.account_url = "http://127.0.0.1:%d/user/" % self.port
        self.proc = None

    def client(self):
        return caldav.DAVClient(self.account_url)

    def start(self):
        self.proc = base.start_server(["xandikos", "-d", os.path.join(self.root, "data"), "--defaults",
                                       "-l", "127.0.0.1", "-p", str(self.port)],
                                      os.path.join(self.root, "xandikos.log"), self.port, "xandikos")

    def stop(self):
        base.stop_server(self.proc)
        self.proc = None


def stamp():
    return base.stamp()


class Phone:
    """A CalDAV client on one calendar of its own, made for the case."""

    def __init__(self, server, name):
        self.server = server
        principal = server.client().principal()
        self.cal = principal.make_calendar(name=name.capitalize(), cal_id=name)
        self.url = str(self.cal.url)
        if not self.url.endswith("/"):
            self.url += "/"

    def reconnect(self):
        self.cal = caldav.Calendar(client=self.server.client(), url=self.url)

    def add(self, uid, day, summary, rrule=None, extra=""):
        rule = ("RRULE:%s\r\n" % rrule if rrule else "") + extra
        self.cal.save_event("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\n"
                            "DTSTAMP:%s\r\nDTSTART;VALUE=DATE:%s\r\n%sSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                            % (uid, stamp(), day.strftime("%Y%m%d"), rule, summary))

    def events(self):
        return self.cal.events()

    def set_summary(self, event, summary):
        lines = [l for l in event.data.replace("\r\n", "\n").split("\n")
                 if not l.startswith(("SUMMARY", "LAST-MODIFIED", "DTSTAMP"))]
        at = lines.index("END:VEVENT")
        lines[at:at] = ["SUMMARY:" + summary, "DTSTAMP:" + stamp(), "LAST-MODIFIED:" + stamp()]
        event.data = "\r\n".join(lines)
        event.save()

    def by_day(self):
        """Every single event by its day: {date: [summaries]}."""
        out = {}
        for e in self.events():
            v = e.vobject_instance.vevent
            start = v.dtstart.value
            day = start if not isinstance(start, datetime.datetime) else start.date()
            out.setdefault(day, []).append(str(v.summary.value))
        return out

    def summaries(self):
        return sorted(s for texts in self.by_day().values() for s in texts)


class Machine(base.Machine):
    def __init__(self, program_dir, root, name, server, secret, url):
        super().__init__(program_dir, root, name, server, secret)
        self.url = url

    def setup(self, *extra, check_rc=0):
        return self.tool("sync", "--setup", self.url, "--user", USER,
                         "--password-command", "cat '%s'" % self.secret, *extra, check_rc=check_rc)

    def write(self, records):
        with open(self.path("quillmer.dat"), "wb") as f:
            for key, text in records:
                f.write(h.dat_line(key, text))

    def records(self):
        out = []
        for line in self.dat().split(b"\r\n"):
            if line.strip():
                parts = line.split(None, 5)
                out.append((tuple(int(p) for p in parts[:5]), parts[5].decode() if len(parts) > 5 else ""))
        return out

    def delete(self, key):
        self.write([r for r in self.records() if r[0] != key])


def day_key(day):
    return base.day_key(day)


def days_ahead(first, count):
    base_day = datetime.date.today() + datetime.timedelta(days=first)
    return [base_day + datetime.timedelta(days=i) for i in range(count)]


def lines(text):
    return [l for l in text.split("\n") if l.strip()]


# ---------------------------------------------------------------- the faults

def case_one_message_per_block(ctx, server, name):
    """A changed text is the block's one message in list, find, export and on the
    server; a phone's change replaces it; the history keeps what the file holds."""
    phone = Phone(server, name)
    day = days_ahead(40, 1)[0]
    a = ctx.machine(server, name + "-a", phone.url)
    a.add(day_key(day), "Call Mum about the trip")
    a.setup()
    a.sync()
    a.add(day_key(day), "Call Mum about the dog")
    rc, out = a.tool("list")
    h.check_equal(len(lines(out)), 1, "list shows one message for the block")
    h.check("the dog" in out and "the trip" not in out, "list shows the last text")
    rc, out = a.tool("find", "mum")
    h.check_equal(len(lines(out)), 1, "find gives the block once")
    rc, out = a.tool("list", "--history")
    h.check("(older) Call Mum about the trip" in out and len(lines(out)) == 2, "the history marks the older text")
    exported = os.path.join(ctx.root, name + ".ics")
    a.tool("export", exported)
    with open(exported) as f:
        h.check_equal(f.read().count("BEGIN:VEVENT"), 1, "the export holds one event")
    rc, out = a.sync()
    h.check("Sent: 0 new, 1 changed" in out, "the change is sent as a change")
    h.check_equal(phone.summaries(), ["Call Mum about the dog"], "the phone has one event with the last text")

    # The phone's change replaces the text: nothing stale is listed, exported or sent.
    phone.set_summary(phone.events()[0], "Call Mum about the cat")
    rc, out = a.sync()
    h.check("Received: 0 new, 1 changed" in out, "the phone's change came in")
    rc, out = a.tool("list", "--history")
    h.check_equal(lines(out)[-1].split("  ")[-1], "Call Mum about the cat", "the phone's text is the message")
    h.check_equal(len(lines(out)), 1, "the phone's change replaced the block's records")
    rc, out = a.sync()
    h.check("Sent: 0 new, 0 changed, 0 deleted." in out, "nothing stale is sent back")
    h.check_equal(phone.summaries(), ["Call Mum about the cat"], "the phone keeps one event")


def case_deletions_reach_the_server(ctx, server, name):
    """Deleting the last message empties the calendar on the server and on the other
    machine; a deletion sent after a failed sync is counted when it goes."""
    phone = Phone(server, name)
    days = days_ahead(45, 2)
    a = ctx.machine(server, name + "-a", phone.url)
    b = ctx.machine(server, name + "-b", phone.url)
    a.add(day_key(days[0]), "the only message")
    a.setup()
    a.sync()
    b.setup()
    b.sync()
    h.check_equal(b.messages(), a.messages(), "B has A's message")
    a.write([])
    rc, out = a.sync()
    h.check("Sent: 0 new, 0 changed, 1 deleted." in out, "the last message's deletion is sent")
    h.check_equal(phone.summaries(), [], "the server has no event left")
    b.sync()
    h.check_equal(b.messages(), {}, "the deletion reached B")

    # An emptying this program did not make is refused and told, nothing deleted.
    a.add(day_key(days[1]), "kept on the server")
    a.sync()
    for item in os.listdir(a.path("quillmer.sync/items")):
        os.remove(a.path("quillmer.sync/items/" + item))
    rc, out = a.sync(check_rc=1)
    h.check("not by this machine's deletions" in out, "a folder emptied by hand is refused and told")
    h.check_equal(phone.summaries(), ["kept on the server"], "nothing was deleted on the server")

    # Deleted while the server is down: counted when it reaches the server.
    b.sync()
    b.write([])
    server.stop()
    b.sync(check_rc=1)
    server.start()
    rc, out = b.sync()
    h.check("Sent: 0 new, 0 changed, 1 deleted." in out, "the summary counts what was really sent")
    h.check_equal(phone.summaries(), [], "B's deletion reached the server")


def case_password_change(ctx, server, name):
    """A new password, and a new password command, are carried by the sync itself."""
    phone = Phone(server, name)
    day = days_ahead(50, 1)[0]
    a = ctx.machine(server, name + "-a", phone.url)
    a.add(day_key(day), "before the new password")
    a.setup()
    a.sync()
    old = server.password
    server.set_password(old + "-new")
    phone.reconnect()
    with open(ctx.secret, "w") as f:
        f.write(server.password + "\n")
    a.add(day_key(day), "after the new password")
    rc, out = a.sync()
    h.check("discover" not in out, "nobody is asked to run vdirsyncer")
    h.check_equal(phone.summaries(), ["after the new password"], "the change went out with the new password")
    # A wrong password is told as such.
    wrong = os.path.join(ctx.root, name + "-wrong")
    with open(wrong, "w") as f:
        f.write("wrong\n")
    rc, out = a.tool("sync", "--password-command", "cat '%s'" % wrong, check_rc=1)
    h.check("the server refused the password" in out and "not changed" in out, "a refused password is told")
    os.makedirs(os.path.join(ctx.root, name + "-other"))
    other = os.path.join(ctx.root, name + "-other", "secret")  # a name the password check passes over
    shutil.copyfile(ctx.secret, other)
    rc, out = a.tool("sync", "--password-command", "cat '%s'" % other)
    h.check("accepted" in out, "the new password command is checked and taken")
    a.add(day_key(day), "with the other password command")
    rc, out = a.sync()
    h.check("discover" not in out and "Sent: 0 new, 1 changed" in out, "the sync goes on with the new command")
    server.set_password(old)
    with open(ctx.secret, "w") as f:
        f.write(old + "\n")
    phone.reconnect()


def case_setup_checks_the_calendar(ctx, server, name):
    """An account's URL is no calendar: setup lists its calendars and --calendar chooses one."""
    phone = Phone(server, name)
    a = ctx.machine(server, name + "-a", server.account_url)
    rc, out = a.setup(check_rc=1)
    h.check("is no calendar but an account" in out and name in out, "setup lists the account's calendars")
    h.check(not os.path.exists(a.path("quillmer.sync")), "nothing was set up")
    rc, out = a.setup("--calendar", name)
    h.check(phone.url in out, "--calendar chooses the calendar")
    a.add(day_key(days_ahead(52, 1)[0]), "into the chosen calendar")
    a.sync()
    h.check_equal(phone.summaries(), ["into the chosen calendar"], "the events go into that calendar")


def case_relative_folder(ctx, server, name):
    """Every subcommand takes a --folder relative to the working folder."""
    phone = Phone(server, name)
    a = ctx.machine(server, name + "-a", phone.url)
    rel = os.path.basename(a.dir)
    day = days_ahead(53, 1)[0]
    a.add(day_key(day), "a relative folder")

    def tool(*args, check_rc=0):
        res = subprocess.run([a.path(TOOL), "--folder", rel] + list(args), cwd=ctx.root, capture_output=True,
                             timeout=240)
        out = res.stdout.decode(errors="replace") + res.stderr.decode(errors="replace")
        h.log("(relative) %s %s -> %d\n%s" % (TOOL, " ".join(args), res.returncode, out))
        h.check_equal(res.returncode, check_rc, "exit status of %s %s" % (TOOL, " ".join(args)))
        return out

    tool("sync", "--setup", phone.url, "--user", USER, "--password-command", "cat '%s'" % ctx.secret)
    h.check("Sent: 1 new" in tool("sync"), "sync with a relative folder")
    h.check("Last sync:" in tool("sync", "--status"), "sync --status with a relative folder")
    h.check("a relative folder" in tool("list"), "list with a relative folder")
    tool("due")
    tool("export", "out.ics")
    h.check(os.path.exists(os.path.join(ctx.root, "out.ics")), "export with a relative folder")


def case_deleted_occurrence(ctx, server, name):
    """A deleted occurrence of a phone's series goes to the server as an EXDATE:
    of a repeating message (the series the phone's event became), and of the
    copies a series that no repeating message holds (an RDATE beside its
    rule) still arrives as."""
    phone = Phone(server, name)
    days = days_ahead(55, 3)
    extra_day = days[2] + datetime.timedelta(days=5)
    a = ctx.machine(server, name + "-a", phone.url)
    b = ctx.machine(server, name + "-b", phone.url)
    phone.add("series-1", days[0], "Swim", rrule="FREQ=DAILY;COUNT=3")
    phone.add("series-2", days[0], "Run", rrule="FREQ=DAILY;COUNT=3",
              extra="RDATE;VALUE=DATE:%s\r\n" % extra_day.strftime("%Y%m%d"))
    a.setup()
    a.sync()
    h.check_equal(sorted(a.messages()), [day_key(d) for d in days + [extra_day]], "the RDATE series gives four messages")
    h.check(b"Swim" not in a.dat(), "the other arrived as a repeating message, not as copies")
    # The window's "Delete only this one" on Swim and a deleted copy of Run.
    with open(a.path("quillmer.ser"), "rb") as f:
        series_file = f.read().decode()
    exdate = "EXDATE;VALUE=DATE:%s\r\n" % days[1].strftime("%Y%m%d")
    with open(a.path("quillmer.ser"), "wb") as f:
        f.write(series_file.replace("END:VEVENT\r\n", exdate + "END:VEVENT\r\n", 1).encode())
    a.delete(day_key(days[1]))
    rc, out = a.sync()
    h.check("EXDATE" in out, "the summary says the copy's occurrence went as an EXDATE")
    events = {str(e.vobject_instance.vevent.uid.value): e.data for e in phone.events()}
    h.check_equal(sorted(events), ["series-1", "series-2"], "each event stays one series")
    for uid in events:
        h.check("EXDATE" in events[uid] and days[1].strftime("%Y%m%d") in events[uid],
                "the server's %s leaves the occurrence out" % uid)
    b.setup()
    b.sync()
    h.check_equal(sorted(b.messages()), [day_key(days[0]), day_key(days[2]), day_key(extra_day)],
                  "another machine sees three copies")
    _, listed = b.tool("list", "--series")
    h.check("Swim" in listed and "1 left out" in listed, "and the series with one left out: %s" % listed)


# ---------------------------------------------------------------- the soak

def soak(ctx, server, name, operations, seed):
    """Random operations on two machines and a phone, syncs between them, the
    server down for a while and a password change; then the three agree."""
    rng = random.Random(seed)
    h.log("soak seed %d, %d operations" % (seed, operations))
    phone = Phone(server, name)
    days = days_ahead(60, 12)
    machines = [ctx.machine(server, name + "-a", phone.url), ctx.machine(server, name + "-b", phone.url)]
    for m in machines:
        m.setup()
    written = []  # (side, day, text or None for a deletion), in order
    counter = [0]
    down = False

    def text():
        counter[0] += 1
        return "soak text %d" % counter[0]

    for step in range(operations):
        op = rng.random()
        day = rng.choice(days)
        if op < 0.08 and server.auth and not down:
            server.stop()
            down = True
            continue
        if down and op < 0.3:
            server.start()
            down = False
            phone.reconnect()
            continue
        if op < 0.12 and server.auth and not down:
            server.set_password(base.PASSWORD + "-%d" % step)
            with open(ctx.secret, "w") as f:
                f.write(server.password + "\n")
            phone.reconnect()
            continue
        side = rng.choice(["a", "b", "phone"])
        if side == "phone":
            if down:
                continue
            events = [e for e in phone.events()
                      if e.vobject_instance.vevent.dtstart.value == day]
            if op < 0.55 or not events:
                if not events:
                    t = text()
                    phone.add("phone-%d" % counter[0], day, t)
                    written.append(("phone", day, t))
            elif op < 0.8:
                t = text()
                phone.set_summary(events[0], t)
                written.append(("phone", day, t))
            else:
                events[0].delete()
                written.append(("phone", day, None))
            h.log("soak: the phone, %s: %s" % (day, written[-1][2] if written and written[-1][1] == day else "-"))
            continue
        m = machines[0 if side == "a" else 1]
        if op < 0.45:
            t = text()
            m.add(day_key(day), t)
            written.append((side, day, t))
            h.log("soak: %s enters %r on %s" % (side, t, day))
        elif op < 0.55:
            if day_key(day) in m.messages():
                m.delete(day_key(day))
                written.append((side, day, None))
                h.log("soak: %s deletes %s" % (side, day))
        else:
            m.sync(check_rc=1 if down else 0)
    if down:
        server.start()
        phone.reconnect()
    for _ in range(2):
        for m in machines:
            m.sync()

    # The three sides agree, each block once.
    phone_days = phone.by_day()
    for day, texts in phone_days.items():
        if len(texts) != 1:
            for e in phone.events():
                h.log(e.data)
        h.check_equal(len(texts), 1, "one event on the phone for %s" % day)
    on_phone = {day_key(day): texts[0] for day, texts in phone_days.items()}
    a, b = machines
    h.check_equal(a.messages(), on_phone, "machine A agrees with the server")
    h.check_equal(b.messages(), on_phone, "machine B agrees with the server")
    # No text was lost: the last text written at each block is its message, or,
    # when another side changed the block meanwhile, an older record on a
    # machine. A deletion may lose to a change made elsewhere.
    last = {}
    for side, day, t in written:
        last[day] = (side, t)
    for day, (side, t) in last.items():
        if t is None:
            continue
        kept = on_phone.get(day_key(day)) == t
        held = any(t == r[1] for m in machines for r in m.records())
        h.check(kept or held, "%r, the last text written on %s by %s, is kept" % (t, day, side))
    h.check(len(set(on_phone.values())) == len(on_phone), "no text is on two blocks")
    h.log("soak: %d texts written, %d blocks at the end, %d records on A" % (len(written), len(on_phone),
                                                                            len(a.records())))


class Context:
    def __init__(self, program_dir, root, secret):
        self.program_dir = program_dir
        self.root = root
        self.secret = secret

    def machine(self, server, name, url):
        return Machine(self.program_dir, self.root, name, server, self.secret, url)


def main(program_dir):
    root = tempfile.mkdtemp(prefix="quill-e2e-sync-servers-")
    secret = os.path.join(root, "secret")
    with open(secret, "w") as f:
        f.write(base.PASSWORD + "\n")
    os.chmod(secret, 0o600)
    ctx = Context(program_dir, root, secret)
    servers = [Radicale(root), Xandikos(root)]
    try:
        for server in servers:
            server.start()
        for server in servers:
            tag = type(server).__name__.lower()
            h.log("---- %s" % tag)
            case_one_message_per_block(ctx, server, tag + "-one")
            case_deletions_reach_the_server(ctx, server, tag + "-del")
            if server.auth:
                case_password_change(ctx, server, tag + "-pw")
            case_setup_checks_the_calendar(ctx, server, tag + "-setup")
            case_relative_folder(ctx, server, tag + "-rel")
            case_deleted_occurrence(ctx, server, tag + "-exdate")
        seed = int(os.environ.get("QUILL_SOAK_SEED", "35"))
        soak(ctx, servers[0], "radicale-soak", int(os.environ.get("QUILL_SOAK_OPERATIONS", "200")), seed)
        base.check_no_password(root)
    finally:
        for server in servers:
            server.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(h.run(main))
