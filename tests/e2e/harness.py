"""Shared machinery of the end-to-end tests.

Each test copies the program folder to a fresh temporary folder, starts its
own Xvfb on a display number that the server picks itself (-displayfd), runs
the real executable there, drives it with xdotool and checks the files that
the program leaves beside itself. Session(..., window_manager=True) also runs
openbox on that server, for the tests about frames, close boxes and
maximising; use outer_geometry() there (xdotool's geometry is off by the
frame under a window manager). Everything started here is stopped again in
Session.__exit__, also when a check fails.
"""

import calendar
import datetime
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback

# Set by a test that runs the program under a session bus of its own.
OWN_BUS = "QUILL_E2E_OWN_BUS"

WINDOW_TIMEOUT = 20.0   # seconds to wait for a window to appear or go
EXIT_TIMEOUT = 15.0     # seconds to wait for the program to end after Ctrl+X
SCREEN = (1280, 1024)

# Convert and import straight from ImageMagick.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
IMPORT = "/usr/bin/import" if os.path.exists("/usr/bin/import") else "import"

MAIN_TITLE = "Quillmere"

# Colours as the settings file holds them: 0x00BBGGRR.
def colour_value(r, g, b):
    return (b << 16) | (g << 8) | r


MAGENTA = (255, 0, 255)
AQUA = (0, 255, 255)


def _die_with_parent():
    """Run in a child before exec: the child gets SIGKILL when this test process
    ends, however it ends (a CTest timeout kills only the test process itself)."""
    try:
        import ctypes
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)   # PR_SET_PDEATHSIG
    except Exception:
        pass


def _child_setup(extra=None):
    def setup():
        _die_with_parent()
        if extra is not None:
            extra()
    return setup


class TestFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise TestFailure("%s:\n  expected %r\n  actual   %r" % (what, expected, actual))


def check_close(actual, expected, what, tol=1e-6):
    scale = max(1.0, abs(expected))
    if not (abs(actual - expected) <= tol * scale):
        raise TestFailure("%s: expected %.12g, actual %.12g" % (what, expected, actual))


def log(*parts):
    print(*parts, flush=True)


# ---------------------------------------------------------------- files

def dat_line(key, text):
    """One line of the message file: yr in 6, the rest in 4, a space, the text."""
    yr, mth, day, hr, qtr = key
    return ("%6d%4d%4d%4d%4d %s\r\n" % (yr, mth, day, hr, qtr, text)).encode("latin-1")


def key_fields(key):
    yr, mth, day, hr, qtr = key
    return "%6d%4d%4d%4d%4d" % (yr, mth, day, hr, qtr)


def log_line_pattern(key, text):
    """A log line: two spaces, the moment (variable), the five fields, two spaces, the text, CR LF."""
    return re.compile(rb"  (?P<moment>\S[^\r\n]*?\S)" + re.escape(key_fields(key).encode("latin-1"))
                      + b"  " + re.escape(text.encode("latin-1")) + b"\r\n")


def check_log_lines(data, expected):
    """data: the log's bytes; expected: a list of (key, text) in order. Every line must match."""
    lines = data.split(b"\r\n")
    check_equal(lines[-1], b"", "log ends with CR LF")
    lines = [l + b"\r\n" for l in lines[:-1]]
    check_equal(len(lines), len(expected), "number of log lines in %r" % data)
    for line, (key, text) in zip(lines, expected):
        check(log_line_pattern(key, text).fullmatch(line) is not None,
              "log line %r does not match key %r text %r" % (line, key, text))
        moment = log_line_pattern(key, text).fullmatch(line).group("moment")
        # The moment's form follows the locale, but it always holds a time of day.
        check(re.search(rb"\d{1,2}:\d{2}", moment) is not None, "log moment %r holds no time of day" % moment)


def parse_ini(data):
    """The sections and keys of a settings file in file order: [(section, [(key, value)])]."""
    text = data.decode("latin-1")
    sections = []
    for raw in re.split(r"\r\n|\n", text):
        line = raw
        if not line.strip():
            continue
        m = re.fullmatch(r"\[(.*)\]", line)
        if m:
            sections.append((m.group(1), []))
            continue
        check("=" in line and sections, "settings line outside a section or without '=': %r" % line)
        k, v = line.split("=", 1)
        sections[-1][1].append((k, v))
    return sections


def ini_dict(data):
    return {(s, k): v for s, keys in parse_ini(data) for k, v in keys}


SAVE_ORDER = [
    ("Window", ["X", "Y", "Size X", "Size Y", "State"]),
    ("Options", ["Hints", "Zoom Frame Rate", "Zoom Magnification", "Zoom Acceleration",
                 "Block Colour", "Crosshair Colour", "Background Colour", "Titles Font Name",
                 "Titles Font Colour", "Messages Font Name", "Messages Font Colour",
                 "Messages Font Size", "Messages Font fsBold", "Messages Font fsItalic",
                 "Messages Font fsUnderline", "Bitmapped Background", "Background Bitmap File",
                 "Graphics Level", "Expiry Days"]),
    ("Top Block", ["Centre X", "Centre Y", "Pos X", "Pos Y", "Size X", "Size Y"]),
    ("Reminders", ["On", "Minutes Before"]),
]


def make_ini(values, order=SAVE_ORDER, line_end="\r\n"):
    """A settings file from {(section, key): value}, keys in the order of a save;
    keys left out of values are left out of the file."""
    out = []
    for section, keys in order:
        present = [k for k in keys if (section, k) in values]
        if not present:
            continue
        out.append("[%s]" % section)
        out += ["%s=%s" % (k, values[(section, k)]) for k in present]
        out.append("")
    return line_end.join(out).encode("latin-1")


def real(text):
    return float(text)


def top_block(ini):
    d = ini_dict(ini)
    return {k: real(d[("Top Block", k)]) for k in ["Centre X", "Centre Y", "Pos X", "Pos Y", "Size X", "Size Y"]}


# ------------------------------------------------------- calendar geometry

def child_rect(i, parent, cols, rows):
    """Placement of cell i in a parent rectangle (x, y, w, h), as the blocks are laid out."""
    px, py, pw, ph = parent
    band = ph * 20 * 0.01
    mx, my = pw * 0.016, ph * 0.016
    sx = (pw - mx * (cols + 1)) / cols
    sy = ((ph - band) - my * (rows + 2)) / rows
    x = (px + mx) + (sx + mx) * (i % cols)
    y = (py + my + my + band) + (sy + my) * (i // cols)
    return (x, y, sx, sy)


def day_rect(top, this_year, yr, mth, day):
    """Rectangle of a day block inside the top-level block top = (x, y, w, h)."""
    year = child_rect(yr - this_year, top, 2, 2)
    month = child_rect(mth - 1, year, 4, 3)
    first = (calendar.weekday(yr, mth, 1) + 1) % 7   # 0 = Sunday
    return child_rect(first + day - 1, month, 7, 6)


def block_rect(top, this_year, key):
    """Rectangle of the block of any key (finer components -1) inside the top-level block."""
    yr, mth, day, hr, qtr = key
    rect = child_rect(yr - this_year, top, 2, 2)
    if mth > 0:
        rect = child_rect(mth - 1, rect, 4, 3)
    if day > 0:
        first = (calendar.weekday(yr, mth, 1) + 1) % 7
        rect = child_rect(first + day - 1, rect, 7, 6)
    if hr >= 0:
        rect = child_rect(hr, rect, 6, 4)
    if qtr >= 0:
        rect = child_rect(qtr // 15, rect, 2, 2)
    return rect


def view_on(key, size, centre=(300, 200)):
    """Top Block values that put the middle of the block of key at the calendar's
    middle with a top-level block of the given size (see view_on_day)."""
    this_year = datetime.date.today().year
    cx, cy = centre_of(block_rect((0.0, 0.0, size, size), this_year, key))
    return {
        ("Top Block", "Centre X"): "%d" % centre[0],
        ("Top Block", "Centre Y"): "%d" % centre[1],
        ("Top Block", "Pos X"): repr(centre[0] - cx),
        ("Top Block", "Pos Y"): repr(centre[1] - cy),
        ("Top Block", "Size X"): "%d" % size,
        ("Top Block", "Size Y"): "%d" % size,
    }


def centre_of(rect):
    x, y, w, h = rect
    return (x + w * 0.5, y + h * 0.5)


def view_on_day(yr, mth, day, size, centre=(300, 200)):
    """Top Block values that put the middle of the day block (yr, mth, day) at the
    calendar's middle with a top-level block of the given size. The program keeps the
    calendar point under the saved centre at the middle of the paint box, whatever
    size the paint box turns out to have."""
    return view_on((yr, mth, day, -1, -1), size, centre)


def future_day():
    """A day in the middle of next year: always in the future, always shown."""
    return (datetime.date.today().year + 1, 6, 15)


def plain_options(**extra):
    """Options that make screenshots easy to read: no bitmap, no hint line, a
    magenta crosshair on the aqua background, a window at a known place."""
    v = {
        ("Window", "X"): "40", ("Window", "Y"): "40",
        ("Window", "Size X"): "640", ("Window", "Size Y"): "480", ("Window", "State"): "0",
        ("Options", "Hints"): "0",
        ("Options", "Crosshair Colour"): str(colour_value(*MAGENTA)),
        ("Options", "Background Colour"): str(colour_value(*AQUA)),
        ("Options", "Bitmapped Background"): "0",
    }
    for k, val in extra.items():
        v[("Options", k.replace("_", " "))] = str(val)
    return v


# ------------------------------------------------------------- pictures

def bmp(width, height, pixel):
    """A 24-bit BMP file; pixel(x, y) gives (r, g, b) with y from the top."""
    pad = (4 - width * 3 % 4) % 4
    rows = b""
    for y in reversed(range(height)):
        rows += b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width))) + b"\0" * pad
    header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return header + info + rows


class Picture:
    """A screenshot as RGB bytes."""

    def __init__(self, path):
        self.path = path
        ppm = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], check=True,
                             capture_output=True, timeout=60).stdout
        m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", ppm)
        self.width, self.height = int(m.group(1)), int(m.group(2))
        self.data = ppm[m.end():]

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        return [self.pixel(x, y) for x in range(x0, x1)]

    def column(self, x, y0=0, y1=None):
        y1 = self.height if y1 is None else y1
        return [self.pixel(x, y) for y in range(y0, y1)]

    def count(self, rgb, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        n = 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                if self.pixel(x, y) == rgb:
                    n += 1
        return n


def find_crosshair(pic, rgb=MAGENTA, box=None):
    """Screen position of the crosshair's centre pixel: the row and the column that hold
    the most crosshair pixels (the arms are 80 pixels long on either side)."""
    x0, y0, x1, y1 = box or (0, 0, pic.width, pic.height)
    rows, cols = {}, {}
    for y in range(y0, y1):
        base = y * pic.width
        for x in range(x0, x1):
            i = (base + x) * 3
            if tuple(pic.data[i:i + 3]) == rgb:
                rows[y] = rows.get(y, 0) + 1
                cols[x] = cols.get(x, 0) + 1
    if not rows:
        return None
    cy = max(rows, key=rows.get)
    cx = max(cols, key=cols.get)
    return (cx, cy, rows[cy], cols[cx])


def run_length(values, start, colour):
    """Length of the run of colour through index start, and where it begins."""
    if values[start] != colour:
        return 0, start
    a = start
    while a > 0 and values[a - 1] == colour:
        a -= 1
    b = start
    while b + 1 < len(values) and values[b + 1] == colour:
        b += 1
    return b - a + 1, a


# -------------------------------------------------------------- session

class Session:
    """One test's world: a copy of the program folder, one Xvfb, and the program
    started and stopped in it as often as the test needs."""

    def __init__(self, program_dir, name, folder="prog", window_manager=False):
        """window_manager: run openbox on the test's X server, as a desktop
        does (frames, close boxes, maximising); without it the server is bare."""
        self.name = name
        self.window_manager = window_manager
        self.wm = None
        self.source = os.path.abspath(program_dir)
        check(os.path.isfile(os.path.join(self.source, "quillmere")),
              "no executable in the program folder %s" % self.source)
        self.root = tempfile.mkdtemp(prefix="quill-e2e-%s-" % name)
        self.dir = os.path.join(self.root, folder)
        shutil.copytree(self.source, self.dir, symlinks=True)
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home, mode=0o700)
        # Pictures and outputs go to the build folder that holds the program
        # folder (or where QUILLMERE_E2E_ARTIFACTS says), never the source tree.
        artifacts_root = os.environ.get("QUILLMERE_E2E_ARTIFACTS") or os.path.join(
            os.path.dirname(self.source), "e2e-artifacts")
        self.artifacts = os.path.join(artifacts_root, name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts, exist_ok=True)
        self.xvfb = None
        self.display = None
        self.proc = None
        self.wid = None
        self.shots = 0
        self.extra_env = {}   # variables of the program's environment only (PATH for a stand-in editor)
        self.unset_env = set()   # variables the program's environment goes without

    # -- context
    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        self.stop_all()
        if kind is None:
            shutil.rmtree(self.root, ignore_errors=True)
        else:
            log("left the program folder for inspection:", self.dir)
        return False

    def stop_all(self):
        for p in (self.proc, self.wm, self.xvfb):
            if p is not None and p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    try:
                        os.killpg(p.pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                    p.wait(5)
        self.proc = None
        self.wm = None
        self.xvfb = None

    # -- files in the program folder
    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    # -- the X server
    def env(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=":" + self.display, HOME=self.home,
                   XDG_RUNTIME_DIR=self.home, QT_QPA_PLATFORM="xcb")
        env.pop("XAUTHORITY", None)
        # No session bus unless the test runs one of its own: otherwise the
        # program's first D-Bus call would start a bus that outlives the test,
        # and on a developer's desktop reminders would reach the real one.
        if os.environ.get(OWN_BUS) != "1":
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.home, "no-session-bus")
        return env

    def program_env(self):
        """The program's environment: env() with extra_env, less unset_env."""
        env = dict(self.env(), **self.extra_env)
        for name in self.unset_env:
            env.pop(name, None)
        return env

    def start_x(self):
        if self.xvfb is not None:
            return
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
             "-noreset"], pass_fds=[w], start_new_session=True, preexec_fn=_child_setup(),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        deadline = time.time() + WINDOW_TIMEOUT
        got = b""
        while not got.endswith(b"\n"):
            if time.time() > deadline or self.xvfb.poll() is not None:
                raise TestFailure("Xvfb did not start")
            chunk = os.read(r, 64)
            if not chunk:
                break
            got += chunk
        os.close(r)
        self.display = got.decode().strip()
        check(self.display.isdigit(), "Xvfb gave no display number")
        if self.window_manager:
            self.start_wm()

    def start_wm(self):
        """Starts openbox on our server and waits until it manages the screen
        (it names itself on the root window then)."""
        out = open(os.path.join(self.artifacts, "openbox-output.txt"), "ab")
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdout=out, stderr=out,
                                   start_new_session=True, preexec_fn=_child_setup())
        out.close()
        deadline = time.time() + WINDOW_TIMEOUT
        while "window id" not in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_rc=False):
            if time.time() > deadline or self.wm.poll() is not None:
                raise TestFailure("openbox did not start")
            time.sleep(0.05)

    def x(self, *args, timeout=WINDOW_TIMEOUT, check_rc=True):
        """Runs an X client (xdotool, xwininfo, import) on our display."""
        res = subprocess.run(list(args), env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check_rc and res.returncode != 0:
            raise TestFailure("%s failed: %s" % (" ".join(args), res.stderr.strip()))
        return res.stdout

    # -- the program
    def start(self, limits=None, on_box=None, executable=None):
        """Starts the program and waits for its main window. limits: a function run in
        the child before exec (resource limits). on_box(wid) deals with a message box
        shown while the program starts (it must close it); without it such a box
        fails the test. executable: what to run instead of the copy's executable
        (an installed launcher)."""
        self.start_x()
        before = set(self.windows())
        out = open(os.path.join(self.artifacts, "program-output.txt"), "ab")
        self.proc = subprocess.Popen([executable or self.path("quillmere")], cwd=self.root, env=self.program_env(),
                                     stdout=out, stderr=out, start_new_session=True,
                                     preexec_fn=_child_setup(limits))
        out.close()
        deadline = time.time() + WINDOW_TIMEOUT
        self.wid = None
        while self.wid is None:
            w = self.wait_window("^" + MAIN_TITLE + "$", exclude=before,
                                 timeout=max(0.5, deadline - time.time()))
            if self.is_transient(w):
                # A message box shown during start-up, before the main window.
                before.add(w)
                if on_box is None:
                    pic = self.screenshot("unexpected-box")
                    raise TestFailure("a message box at start (%s)" % pic.path)
                on_box(w)
            else:
                self.wid = w
        self.wait_stable()
        return self.wid

    def window_image(self, wid=None):
        res = subprocess.run([IMPORT, "-window", wid or self.wid, "ppm:-"], env=self.env(),
                             capture_output=True, timeout=60)
        return res.stdout if res.returncode == 0 else None

    def wait_stable(self, timeout=8.0):
        """Waits until the main window looks the same twice in a row, a little apart:
        the first paint is done, and the edit line has its focus if it is offered."""
        deadline = time.time() + timeout
        time.sleep(0.3)
        last = self.window_image()
        while time.time() < deadline:
            time.sleep(0.3)
            now = self.window_image()
            if now is not None and now == last:
                return
            last = now

    def is_transient(self, wid):
        out = self.x("xprop", "-id", wid, "WM_TRANSIENT_FOR", check_rc=False)
        return "window id" in out

    def boxes(self):
        """Message boxes on show: windows titled like the program that belong to another window."""
        return [w for w in self.windows("^" + MAIN_TITLE + "$") if w != self.wid and self.is_transient(w)]

    def wait_box(self, exclude=(), timeout=WINDOW_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            now = [w for w in self.boxes() if w not in exclude]
            if now:
                time.sleep(0.4)
                return now[0]
            if self.proc is not None and self.proc.poll() is not None:
                raise TestFailure("the program ended (code %s) instead of showing a message box"
                                  % self.proc.returncode)
            time.sleep(0.1)
        raise TestFailure("no message box within %.0f s; visible: %r" % (
            timeout, [(w, self.window_name(w)) for w in self.windows()]))

    def box_text(self, wid, candidates, plain=False):
        """Which of the candidate texts the message box wid shows: each candidate is
        shown in the same kind of box by the reference helper, and the pictures of
        the two boxes' insides are compared. None when none matches. plain: a
        message box of the program's own, not an error of the top-level handler."""
        check(REFERENCE_BOX is not None and os.path.exists(REFERENCE_BOX), "no reference box helper")
        self.focus(wid)
        time.sleep(0.4)
        shown = self.screenshot("box", wid=wid)
        for text in candidates:
            before = set(self.windows())
            helper = subprocess.Popen([REFERENCE_BOX] + (["--message"] if plain else []) + [text],
                                      env=self.env(), start_new_session=True, preexec_fn=_child_setup(),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                ref = self.wait_window("^" + MAIN_TITLE + "$", exclude=before)
                self.focus(ref)
                time.sleep(0.4)
                pic = self.screenshot("reference", wid=ref)
            finally:
                os.killpg(helper.pid, signal.SIGKILL)
                helper.wait(5)
                self.focus(wid)
            if (pic.width, pic.height, pic.data) == (shown.width, shown.height, shown.data):
                return text
            log("box %s is not the box of %r (%dx%d against %dx%d)" % (
                wid, text, shown.width, shown.height, pic.width, pic.height))
        return None

    def dismiss(self, wid):
        """Presses Enter in a message box (its OK button) and waits for it to go."""
        self.key("Return", wid=wid)
        self.wait_gone(wid, timeout=5)

    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def windows(self, pattern="."):
        res = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                             env=self.env(), capture_output=True, text=True, timeout=WINDOW_TIMEOUT)
        return [w for w in res.stdout.split()]

    def window_name(self, wid):
        return self.x("xdotool", "getwindowname", wid, check_rc=False).strip()

    def wait_window(self, pattern, exclude=(), timeout=WINDOW_TIMEOUT):
        """The first visible window whose title matches pattern and that is not in exclude."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for w in self.windows(pattern):
                if w not in exclude:
                    return w
            if self.proc is not None and self.proc.poll() is not None:
                raise TestFailure("the program ended (code %s) while a window %r was awaited"
                                  % (self.proc.returncode, pattern))
            time.sleep(0.1)
        raise TestFailure("no window %r within %.0f s; visible: %r" % (
            pattern, timeout, [(w, self.window_name(w)) for w in self.windows()]))

    def wait_gone(self, wid, timeout=WINDOW_TIMEOUT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if wid not in self.windows():
                return
            time.sleep(0.1)
        raise TestFailure("window %s (%r) still shown after %.0f s" % (wid, self.window_name(wid), timeout))

    def new_window(self, before, timeout=WINDOW_TIMEOUT):
        """A visible window that appeared since the list before was taken."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            now = [w for w in self.windows() if w not in before]
            if now:
                time.sleep(0.3)
                return now[0]
            time.sleep(0.1)
        raise TestFailure("no new window within %.0f s" % timeout)

    def settle(self, seconds=0.6):
        """Lets the program paint and the X server catch up."""
        time.sleep(seconds)

    def focus(self, wid=None):
        wid = wid or self.wid
        self.x("xdotool", "windowfocus", "--sync", wid, check_rc=False)

    def key(self, *keys, wid=None, delay=None):
        """Key presses sent to the window that has the focus (the main window unless told)."""
        self.focus(wid)
        args = ["xdotool", "key"]
        if delay is not None:
            args += ["--delay", str(delay)]
        self.x(*(args + list(keys)))
        time.sleep(0.25)

    def type(self, text, delay=5):
        self.focus()
        self.x("xdotool", "type", "--delay", str(delay), "--", text, timeout=60 + len(text) * delay / 1000.0)
        time.sleep(0.25)

    def geometry(self, wid=None):
        """(x, y, width, height) of a window on the screen."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", wid or self.wid)
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return (int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"]))

    def frame_extents(self, wid=None):
        """(left, right, top, bottom) of the frame the window manager draws
        round a window; zeros on a bare server."""
        out = self.x("xprop", "-id", wid or self.wid, "_NET_FRAME_EXTENTS", check_rc=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(g) for g in m.groups()) if m else (0, 0, 0, 0)

    def inner_geometry(self, wid=None):
        """(x, y, width, height) of a window's inside on the screen, also when a
        window manager has put it into a frame (xdotool's geometry adds the
        frame's offset twice then)."""
        out = self.x("xwininfo", "-id", wid or self.wid)
        v = {}
        for key, name in (("Absolute upper-left X", "x"), ("Absolute upper-left Y", "y"),
                          ("Width", "w"), ("Height", "h")):
            m = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(key), out, re.M)
            v[name] = int(m.group(1))
        return (v["x"], v["y"], v["w"], v["h"])

    def outer_geometry(self, wid=None):
        """(x, y, width, height) of a window with its frame: what the settings
        file holds of it. The same as geometry() on a bare server."""
        x, y, w, hgt = self.inner_geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (x - left, y - top, w + left + right, hgt + top + bottom)

    def wait_outer(self, want, timeout=5.0, wid=None):
        """Waits until the window's outer geometry is want (or timeout); gives the last seen."""
        deadline = time.time() + timeout
        got = self.outer_geometry(wid)
        while got != want and time.time() < deadline:
            time.sleep(0.1)
            got = self.outer_geometry(wid)
        return got

    def mouse_location(self):
        out = self.x("xdotool", "getmouselocation", "--shell")
        v = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(v["X"]), int(v["Y"])

    def move_mouse(self, x, y):
        # Not "mousemove --sync": it waits for a movement that never comes when
        # the pointer is already there.
        if self.mouse_location() == (x, y):
            return
        self.x("xdotool", "mousemove", str(x), str(y))
        deadline = time.time() + 5
        while self.mouse_location() != (x, y):
            check(time.time() < deadline, "the pointer did not reach (%d, %d)" % (x, y))
            time.sleep(0.02)

    def click(self, x, y, button=1, modifiers=()):
        """A short press and release at a screen point."""
        self.move_mouse(x, y)
        for m in modifiers:
            self.x("xdotool", "keydown", m)
        self.x("xdotool", "click", str(button))
        for m in reversed(modifiers):
            self.x("xdotool", "keyup", m)
        time.sleep(0.3)

    def mouse_down(self, x, y, button=1):
        self.move_mouse(x, y)
        self.x("xdotool", "mousedown", str(button))

    def mouse_up(self, button=1):
        self.x("xdotool", "mouseup", str(button))

    def screenshot(self, label, wid=None):
        """Saves a picture of the whole screen (or of one window) among the test's artifacts."""
        self.shots += 1
        path = os.path.join(self.artifacts, "%02d-%s.png" % (self.shots, label))
        args = [IMPORT, "-window", wid or "root", path]
        self.x(*args, timeout=60)
        return Picture(path)

    def close(self, timeout=EXIT_TIMEOUT):
        """Ctrl+X, and the program must end by itself."""
        self.key("ctrl+x")
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the program did not end within %.0f s after Ctrl+X; windows: %r" % (
                timeout, [(w, self.window_name(w)) for w in self.windows()]))
        self.proc = None
        return rc

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the program did not end within %.0f s" % timeout)
        self.proc = None
        return rc

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    # -- the calendar area
    def locate_calendar(self, label="layout"):
        """Finds the crosshair (magenta on aqua, see plain_options) and the paint box's
        extent around it. Returns a dict: centre (screen x, y), width, height."""
        pic = self.screenshot(label)
        gx, gy, gw, gh = self.geometry()
        box = (max(gx, 0), max(gy, 0), min(gx + gw, pic.width), min(gy + gh, pic.height))
        found = find_crosshair(pic, MAGENTA, box)
        check(found is not None, "no crosshair drawn in the window (%s)" % pic.path)
        cx, cy, nrow, ncol = found
        # Lines leave out their end points: 80 pixels of arm on each side, plus the
        # circle's pixels and the centre pixel on the same row.
        check(nrow >= 160 and ncol >= 160,
              "crosshair arms too short at (%d, %d): %d x %d pixels (%s)" % (cx, cy, nrow, ncol, pic.path))
        # Width: the aqua run along a row above the crosshair's upper arm.
        yrow = cy - 95
        w, x0 = run_length(pic.row(yrow), cx, AQUA)
        xcol = x0 + 3
        h, y0 = run_length(pic.column(xcol), cy, AQUA)
        return {"centre": (cx, cy), "width": w, "height": h, "origin": (x0, y0), "picture": pic}


REFERENCE_BOX = None   # the helper that shows an error box as the program does


def run(main):
    """Runs a test function main(program_dir) and turns its outcome into an exit code."""
    global REFERENCE_BOX
    if len(sys.argv) < 2:
        print("usage: %s PROGRAM_DIR [REFERENCE_BOX]" % sys.argv[0])
        return 2
    if len(sys.argv) > 2:
        REFERENCE_BOX = sys.argv[2]
    try:
        main(sys.argv[1])
    except TestFailure as failure:
        traceback.print_exc()
        print("FAILED:", failure, flush=True)
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    print("PASSED", flush=True)
    return 0
