#!/usr/bin/env python3
"""Two-way sync end to end, against a real CalDAV server: Debian's radicale,
started here on 127.0.0.1 on a free port with htpasswd authentication. Two
copies of the program folder are two machines; python3-caldav is a phone.
The companion command syncs the closed folders; the running program syncs at
its start and after an entry. The password reaches vdirsyncer only through a
password command, and no file of a program folder holds it."""

import datetime
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

# python3-caldav is Debian's: use Debian's interpreter when this one lacks it.
try:
    import caldav
except ImportError:
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

TOOL = "quillmere-messages"
USER = "phoebe"
PASSWORD = "Tr0ub4dor-sync-e2e"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(argv, log_path, port, name):
    """Starts a server of the test's own, its output in log_path, and waits
    until it listens on port of 127.0.0.1."""
    log = open(log_path, "ab")
    proc = subprocess.Popen(argv, stdout=log, stderr=log, start_new_session=True, preexec_fn=h._die_with_parent)
    log.close()
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), 0.5).close()
            return proc
        except OSError:
            time.sleep(0.1)
    raise h.TestFailure("%s did not start" % name)


def stop_server(proc):
    """Ends a server start_server started, if it still runs."""
    if proc is not None and proc.poll() is None:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(10)


class Server:
    """radicale in a temporary folder; stop() and start() keep its collections."""

    def __init__(self, root):
        self.root = os.path.join(root, "server")
        os.makedirs(self.root)
        self.port = free_port()
        users = os.path.join(self.root, "users")
        subprocess.run(["htpasswd", "-B", "-b", "-c", users, USER, PASSWORD], check=True, capture_output=True)
        self.config = os.path.join(self.root, "radicale.conf")
        with open(self.config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\n[auth]\ntype = htpasswd\nhtpasswd_filename = %s\n"
                    "htpasswd_encryption = bcrypt\n[storage]\nfilesystem_folder = %s\n[logging]\nlevel = warning\n"
                    % (self.port, users, os.path.join(self.root, "collections")))
        self.proc = None
        self.url = "http://127.0.0.1:%d/%s/quill/" % (self.port, USER)

    def start(self):
        self.proc = start_server(["radicale", "-C", self.config], os.path.join(self.root, "radicale.log"),
                                 self.port, "radicale")

    def stop(self):
        stop_server(self.proc)
        self.proc = None


class Phone:
    def __init__(self, server):
        client = caldav.DAVClient("http://127.0.0.1:%d/%s/" % (server.port, USER), username=USER, password=PASSWORD)
        principal = client.principal()
        self.cal = principal.make_calendar(name="quill", cal_id="quill")

    def add(self, uid, day, summary):
        self.cal.save_event("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\n"
                            "DTSTAMP:%s\r\nDTSTART;VALUE=DATE:%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"
                            % (uid, stamp(), day.strftime("%Y%m%d"), summary))

    def find(self, uid):
        return self.cal.event_by_uid(uid)

    def set_summary(self, uid, summary):
        event = self.find(uid)
        lines = [l for l in event.data.replace("\r\n", "\n").split("\n")
                 if not l.startswith(("SUMMARY", "LAST-MODIFIED", "DTSTAMP"))]
        at = lines.index("END:VEVENT")
        lines[at:at] = ["SUMMARY:" + summary, "DTSTAMP:" + stamp(), "LAST-MODIFIED:" + stamp()]
        event.data = "\r\n".join(lines)
        event.save()

    def delete(self, uid):
        self.find(uid).delete()

    def summaries(self):
        return sorted(str(e.vobject_instance.vevent.summary.value) for e in self.cal.events())


def stamp():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%SZ")


class Machine:
    """A copy of the program folder, synced by the companion command."""

    def __init__(self, program_dir, root, name, server, secret):
        self.dir = os.path.join(root, name)
        shutil.copytree(program_dir, self.dir, symlinks=True)
        self.server = server
        self.secret = secret

    def path(self, name):
        return os.path.join(self.dir, name)

    def tool(self, *args, check_rc=0):
        res = subprocess.run([self.path(TOOL)] + list(args), capture_output=True, timeout=240)
        out = res.stdout.decode(errors="replace") + res.stderr.decode(errors="replace")
        h.log("%s: %s %s -> %d\n%s" % (os.path.basename(self.dir), TOOL, " ".join(args), res.returncode, out))
        if check_rc is not None:
            h.check_equal(res.returncode, check_rc, "exit status of %s %s" % (TOOL, " ".join(args)))
        return res.returncode, out

    def setup(self):
        return self.tool("sync", "--setup", self.server.url, "--user", USER,
                         "--password-command", "cat '%s'" % self.secret)

    def sync(self, check_rc=0):
        return self.tool("sync", check_rc=check_rc)

    def dat(self):
        try:
            with open(self.path("quillmer.dat"), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def add(self, key, text):
        with open(self.path("quillmer.dat"), "ab") as f:
            f.write(h.dat_line(key, text))

    def messages(self):
        """The newest text of each block, as the window shows it."""
        out = {}
        for line in self.dat().split(b"\r\n"):
            if line.strip():
                parts = line.split(None, 5)
                out[tuple(int(p) for p in parts[:5])] = parts[5].decode() if len(parts) > 5 else ""
        return out


def day_key(day):
    return (day.year, day.month, day.day, -1, -1)


def check_no_password(root):
    for folder, _, files in os.walk(root):
        if folder.startswith(os.path.join(root, "server")):
            continue
        for name in files:
            path = os.path.join(folder, name)
            if os.path.islink(path) or name == "secret":
                continue
            with open(path, "rb") as f:
                h.check(PASSWORD.encode() not in f.read(), "no password in %s" % path)


def case_two_machines_and_phone(program_dir, root, server, secret):
    phone = Phone(server)
    base = datetime.date.today() + datetime.timedelta(days=40)
    days = [base + datetime.timedelta(days=i) for i in range(8)]
    a = Machine(program_dir, root, "machine-a", server, secret)
    b = Machine(program_dir, root, "machine-b", server, secret)
    a.add(day_key(days[0]), "dentist")
    a.add((days[1].year, days[1].month, days[1].day, 10, -1), "meeting at ten")
    a.add((days[1].year, days[1].month, -1, -1, -1), "a month to remember")

    a.setup()
    rc, out = a.sync()
    h.check("Sent: 3 new" in out, "machine A sends its three messages")
    b.setup()
    rc, out = b.sync()
    h.check("Received: 3 new" in out, "machine B receives them")
    h.check_equal(b.messages(), a.messages(), "B holds A's messages")
    h.check_equal(phone.summaries(), ["a month to remember", "dentist", "meeting at ten"], "the phone sees them")
    rc, out = a.sync()
    h.check("Sent: 0 new, 0 changed, 0 deleted." in out and "Received: 0 new, 0 changed, 0 deleted." in out,
            "a second sync has nothing to do")

    # The phone's new event, changed text and deletion reach both machines.
    phone.add("phone-1", days[2], "Yoga")
    for m in (a, b):
        m.sync()
        h.check_equal(m.messages().get(day_key(days[2])), "Yoga", "the phone's event reached a machine")
    phone.set_summary("phone-1", "Yoga, room 4")
    for m in (a, b):
        m.sync()
        h.check_equal(m.messages().get(day_key(days[2])), "Yoga, room 4", "the phone's new text reached a machine")
    phone.delete("phone-1")
    for m in (a, b):
        m.sync()
        h.check(day_key(days[2]) not in m.messages(), "the phone's deletion reached a machine")

    # A change on B reaches A and the phone; a deletion on A reaches B.
    b.add(day_key(days[0]), "dentist, 9:30")
    rc, out = b.sync()
    h.check("Sent: 0 new, 1 changed" in out, "B sends its change")
    a.sync()
    h.check_equal(a.messages().get(day_key(days[0])), "dentist, 9:30", "B's change reached A")
    with open(a.path("quillmer.dat"), "rb") as f:
        kept = [l for l in f.read().split(b"\r\n") if l and b"meeting at ten" not in l]
    with open(a.path("quillmer.dat"), "wb") as f:
        f.write(b"".join(l + b"\r\n" for l in kept))
    rc, out = a.sync()
    h.check("0 changed, 1 deleted." in out.split("\n")[0], "A sends its deletion")
    b.sync()
    h.check((days[1].year, days[1].month, days[1].day, 10, -1) not in b.messages(), "A's deletion reached B")

    # A conflict keeps both texts: the server's is the message, A's an older record.
    b.add(day_key(days[0]), "dentist moved to 11")
    b.sync()
    a.add(day_key(days[0]), "dentist cancelled?")
    rc, out = a.sync()
    h.check("Conflicts: 1." in out, "the summary names the conflict")
    h.check_equal(a.messages().get(day_key(days[0])), "dentist moved to 11", "the server's text is the message")
    h.check(b"dentist cancelled?" in a.dat(), "A's own text stays in quillmer.dat")
    with open(a.path("quillmer.log"), "rb") as f:
        h.check(b"dentist moved to 11" in f.read(), "what came in is in the log")

    # A new phone event on a block where A has an unsynced message.
    a.add(day_key(days[3]), "lunch with Sam")
    phone.add("phone-2", days[3], "Lunch with Sam and Ann")
    rc, out = a.sync()
    h.check("Conflicts: 1." in out, "a new server event on a block with an unsynced message is a conflict")
    h.check_equal(a.messages().get(day_key(days[3])), "Lunch with Sam and Ann", "the server's text wins")
    h.check(b"lunch with Sam" in a.dat(), "the local text stays as an older record")
    a.sync()
    h.check("lunch with Sam" not in phone.summaries(), "this machine's withdrawn event leaves the server")

    # The server stopped: the sync fails, says so once, loses nothing; the next one sends it.
    a.add(day_key(days[4]), "while the server was down")
    before = a.dat()
    server.stop()
    rc, out = a.sync(check_rc=1)
    h.check_equal(out.count("cannot be reached"), 1, "the failure is told once, in the user's words")
    h.check_equal(a.dat(), before, "quillmer.dat is as before")
    server.start()
    a.sync()
    b.sync()
    h.check_equal(b.messages().get(day_key(days[4])), "while the server was down", "the change went out later")
    return a, b, phone, days


def case_setup_again(program_dir, root, server, secret, phone):
    """A second setup of a synced folder, and two folders started from copies of one
    quillmer.dat: the server's copies of this machine's events are taken as they are,
    every later sync works and each event is on the server once."""
    day = datetime.date.today() + datetime.timedelta(days=60)
    c = Machine(program_dir, root, "setup-again", server, secret)
    c.add(day_key(day), "set up twice")
    c.setup()
    c.sync()
    c.setup()
    rc, out = c.sync()
    h.check("Sent: 0 new, 0 changed, 0 deleted." in out and "taken as synced" in out,
            "after a second setup the server's copy is taken, nothing is sent again")
    c.sync()
    h.check_equal(phone.summaries().count("set up twice"), 1, "the event is on the server once")

    # A setup that fails leaves the working one in place.
    wrong = os.path.join(root, "wrong-secret")
    with open(wrong, "w") as f:
        f.write("not the password\n")
    rc, out = c.tool("sync", "--setup", server.url, "--user", USER, "--password-command", "cat '%s'" % wrong,
                     check_rc=1)
    h.check("refused" in out and "stays as it was" in out, "the failed setup says the old one stays")
    c.add(day_key(day + datetime.timedelta(days=1)), "after a failed setup")
    c.sync()
    h.check_equal(phone.summaries().count("after a failed setup"), 1, "the earlier setup still syncs")

    # Two machines from one quillmer.dat: one syncs first, the other is set up after it...
    d = Machine(program_dir, root, "copy-d", server, secret)
    d.add(day_key(day + datetime.timedelta(days=2)), "copied dat")
    d.add((day.year, day.month, day.day, 14, -1), "copied dat at two")
    e = Machine(program_dir, root, "copy-e", server, secret)
    shutil.copyfile(d.path("quillmer.dat"), e.path("quillmer.dat"))
    d.setup()
    d.sync()
    e.setup()
    rc, out = e.sync()
    h.check("Sent: 0 new" in out and "2 messages were already on the server" in out,
            "the second copy takes the first one's events and sends nothing")
    # ... or both are set up before either syncs.
    f = Machine(program_dir, root, "copy-f", server, secret)
    g = Machine(program_dir, root, "copy-g", server, secret)
    f.add(day_key(day + datetime.timedelta(days=3)), "both set up first")
    shutil.copyfile(f.path("quillmer.dat"), g.path("quillmer.dat"))
    f.setup()
    g.setup()
    f.sync()
    g.sync()
    rc, out = f.sync()
    h.check("Sent: 0 new, 0 changed, 0 deleted." in out, "the first copy has nothing to send afterwards")
    summaries = phone.summaries()
    for text in ("copied dat", "copied dat at two", "both set up first"):
        h.check_equal(summaries.count(text), 1, "%r is on the server once" % text)
    h.check_equal(e.messages(), d.messages(), "the copies agree")
    h.check_equal(g.messages(), f.messages(), "the copies set up first agree")


def case_kill_during_sync(program_dir, root, server, secret, phone, days):
    """A kill at any moment of a sync, then a sync: the same result as an undisturbed one."""
    for delay in (0.05, 0.3, 0.8, 1.5):
        m = Machine(program_dir, root, "kill-%s" % delay, server, secret)
        m.setup()
        m.sync()
        expected_before = m.messages()
        key = (days[5].year, days[5].month, days[5].day, 9, 15)
        text = "kill test %s" % delay
        m.add(key, text)
        proc = subprocess.Popen([m.path(TOOL), "sync"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        time.sleep(delay)
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait(30)
        m.sync()
        m.sync()
        expected = dict(expected_before)
        expected[key] = text
        h.check_equal(m.messages(), expected, "after a kill at %.2f s and a sync" % delay)
        h.check_equal(phone.summaries().count(text), 1, "sent once after a kill at %.2f s" % delay)


def case_running_program(program_dir, root, server, secret, phone, days):
    with h.Session(program_dir, "sync") as s:
        phone.add("phone-3", days[6], "Started and synced")
        day = days[7]
        v = h.plain_options()
        v.update(h.view_on_day(day.year, day.month, day.day, 6000))
        s.write("quillmer.ini", h.make_ini(v))
        m = Machine.__new__(Machine)
        m.dir, m.server, m.secret = s.dir, server, secret
        m.setup()
        s.start()
        deadline = time.time() + 60
        while time.time() < deadline and "Started and synced" not in m.messages().values():
            time.sleep(0.5)
        h.check_equal(m.messages().get(day_key(days[6])), "Started and synced", "the program syncs at its start")
        s.key("ctrl+d")
        s.settle()
        s.type("typed in the window")
        s.key("Return")
        deadline = time.time() + 60
        while time.time() < deadline and "typed in the window" not in phone.summaries():
            time.sleep(1)
        h.check("typed in the window" in phone.summaries(), "the program syncs after an entry")
        h.check(not s.boxes(), "no message box")
        # The command's sync asks the running program to sync now, over its instance socket.
        asked_day = days[7] + datetime.timedelta(days=1)
        phone.add("phone-4", asked_day, "Asked to sync now")
        res = subprocess.run([m.path(TOOL), "sync"], capture_output=True, timeout=60, env=s.env())
        out = res.stdout.decode(errors="replace") + res.stderr.decode(errors="replace")
        h.log("sync while the program runs -> %d\n%s" % (res.returncode, out))
        h.check_equal(res.returncode, 0, "sync while the program runs")
        h.check("asked to sync now" in out, "the command asked the program to sync")
        deadline = time.time() + 30
        while time.time() < deadline and "Asked to sync now" not in m.messages().values():
            time.sleep(0.3)
        h.check_equal(m.messages().get(day_key(asked_day)), "Asked to sync now", "the program synced at once")
        res = subprocess.run([m.path(TOOL), "sync", "--status"], capture_output=True, timeout=60, env=s.env())
        h.check("Last sync:" in res.stdout.decode() and ", done:" in res.stdout.decode(),
                "the window's sync is in the record: %s" % res.stdout.decode())
        h.check_equal(s.close(), 0, "exit code")
        check_no_password(s.dir)


def main(program_dir):
    root = tempfile.mkdtemp(prefix="quill-e2e-sync-")
    server = Server(root)
    try:
        server.start()
        secret = os.path.join(root, "secret")
        with open(secret, "w") as f:
            f.write(PASSWORD + "\n")
        os.chmod(secret, 0o600)
        a, b, phone, days = case_two_machines_and_phone(program_dir, root, server, secret)
        case_setup_again(program_dir, root, server, secret, phone)
        case_kill_during_sync(program_dir, root, server, secret, phone, days)
        case_running_program(program_dir, root, server, secret, phone, days)
        check_no_password(root)
    finally:
        server.stop()
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(h.run(main))
