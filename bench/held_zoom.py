#!/usr/bin/env python3
"""A held zoom in the real window: the program on its own Xvfb (1920x1080x24)
under openbox, maximised, with 2,000 messages, 3D and the highest zoom frame
rate (a step every 230 ms). The left button is held in the centre circle
from the opening view (size 100, centred on 15 June next year, where the
display benchmarks' auto-zoom zooms) until the block passes the upper size
limit, then the right button until it passes the lower one. The window's
frame probe (QUILLMERE_FRAME_TIMES) gives each display pass's wall time and
the CPU time of all the program's threads during it.

The floor: in the same run, on the same display, a bare widget filling
itself (bench/floor_widget, built with the benchmarks) laid out as the
paint box, repainted as many times at the same interval and timed the same
way. Every figure of the window is also given as a multiple of the floor's
of the same run, which does not depend on how fast the machine fills.

Usage: bench/held_zoom.py --build DIR [--repeat K] [--cpus N] [--no-wm] [--fresh-view] [--messages N]

Per hold ("in", "out") and over both ("both"), over the passes drawn while the
zoom timer ran:
  frames      passes drawn while the timer ran
  new         of those, the passes that drew a view other than the pass
              before (the block's size and corner; the size alone from a
              program whose probe writes no corner, which counts the steps
              at the lower limit, where the size stays and the corner moves,
              as repeats): the others drew the same view again
  wall med/worst, cpu med/worst
              the pass's wall time and its CPU time (all threads), in ms,
              over the new sizes' passes
  cpu/wall    their CPU time summed over their wall time summed
  proc cpu    the program's whole CPU time over the hold (utime + stime of
              /proc/PID/stat, 10 ms ticks), in ms: what the zoom costs the
              machine, the passes and everything between them
  proc/frame  proc cpu divided by the hold's frames
  floor       the bare widget's frames: wall med/worst, cpu med/worst and
              proc/frame as above
and, in a second table, each figure of the window divided by the floor's
of the same run (wall and cpu by the floor's medians, proc/frame by its
proc/frame).
With --repeat K each figure is the median of the K runs, followed by the
smallest and the largest. --keep DIR leaves each run's frame file there.
--cpus N runs the program on the first N CPUs this
script may use (X server and window manager unrestricted). The load average
and the busiest other processes are printed at the start and the end."""

import argparse
import datetime
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness as h  # noqa: E402

SCREEN = (1920, 1080)
MESSAGES = 2000
START_SIZE = 100.0          # the size a fresh start opens with
UPPER_LIMIT = 200000.0      # the block's size limits at the default 9 pt
LOWER_LIMIT = 50.0
STEP_FACTOR = 1.2           # magnification 0, acceleration 0
INTERVAL = 0.230            # frame rate 9
MARGIN = 0.6                # seconds held past the last step the limit allows
EXPIRY_DAYS = 60            # the most: as few of the messages as possible expire


# ------------------------------------------------------------ the data set

def spread_messages(count, today):
    """count messages over the years the calendar shows, as display_bench's
    spread_messages lays them out (most on days, some on years, months, hours
    and quarter-hours; the same generator of hours), but from the first day
    that the load does not expire, so that all of them stay."""
    first = today - datetime.timedelta(days=EXPIRY_DAYS - 1)
    end = datetime.date(today.year + 4, 1, 1)
    span = (end - first).days
    seed = 12345

    def nxt():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        return (seed >> 16) & 0x7FFF

    out = []
    for i in range(count):
        d = first + datetime.timedelta(days=i * span // count)
        kind = i % 20
        hr = nxt() % 24
        qtr = (nxt() % 4) * 15
        text = "Message %d: dentist at the corner surgery" % i
        if kind == 0:
            key = (d.year, -1, -1, -1, -1)
        elif kind == 1:
            key = (d.year, d.month, -1, -1, -1)
        elif kind < 12:
            key = (d.year, d.month, d.day, -1, -1)
        elif kind < 17:
            key = (d.year, d.month, d.day, hr, -1)
        else:
            key = (d.year, d.month, d.day, hr, qtr)
        out.append(h.dat_line(key, text))
    return b"".join(out)


def settings(wm, fresh_view):
    v = {
        ("Options", "Zoom Frame Rate"): "9",
        ("Options", "Graphics Level"): "2",
        ("Options", "Expiry Days"): str(EXPIRY_DAYS),
        # Magenta appears nowhere else: the crosshair shows where the centre is.
        ("Options", "Crosshair Colour"): str(h.colour_value(*h.MAGENTA)),
    }
    if wm:
        v.update({("Window", "State"): "2"})
    else:
        v.update({("Window", "X"): "0", ("Window", "Y"): "0", ("Window", "Size X"): str(SCREEN[0]),
                  ("Window", "Size Y"): str(SCREEN[1]), ("Window", "State"): "0"})
    if not fresh_view:
        yr, mth, day = datetime.date.today().year + 1, 6, 15
        v.update(h.view_on_day(yr, mth, day, START_SIZE))
    return v


def steps_in(size):
    """Zoom steps until the size passes the upper limit (the press gives the first)."""
    n = 0
    while size <= UPPER_LIMIT:
        size, n = size * STEP_FACTOR, n + 1
    return n


def steps_out(size):
    n = 0
    while size >= LOWER_LIMIT:
        size, n = size / STEP_FACTOR, n + 1
    return n


# ----------------------------------------------------------------- the run

def proc_cpu_ms(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])   # utime, stime
    return ticks * 1000.0 / os.sysconf("SC_CLK_TCK")


def read_frames(path):
    """The passes as (wall_us, cpu_us, zooming, view): the view is the block's
    size and corner, or the size alone from a program whose probe writes no
    corner."""
    with open(path) as f:
        lines = f.read().splitlines()
    head = lines[0].split() if lines else []
    if head not in (["wall_us", "cpu_us", "zooming", "size"], ["wall_us", "cpu_us", "zooming", "size", "pos_x", "pos_y"]):
        raise SystemExit("%s: not a frame probe's file (is the probe built in?)" % path)
    return [(int(f[0]), int(f[1]), f[2] == "1", tuple(float(v) for v in f[3:])) for f in (l.split() for l in lines[1:])]


def hold(s, centre, button, seconds, frames_path):
    """Holds a button at the centre; the passes appended meanwhile and the
    program's CPU time over the hold."""
    before = len(read_frames(frames_path))
    s.move_mouse(*centre)
    cpu0 = proc_cpu_ms(s.pid())
    s.x("xdotool", "mousedown", str(button))
    time.sleep(seconds)
    s.x("xdotool", "mouseup", str(button))
    cpu1 = proc_cpu_ms(s.pid())
    time.sleep(1.0)   # the last pass is written
    return read_frames(frames_path)[before:], cpu1 - cpu0


def cpu_limits(count):
    """What pins the program to the first count CPUs this process may use
    (none when count is 0), for Session.start."""
    if not count:
        return None
    cpus = sorted(os.sched_getaffinity(0))[:count]
    return lambda: os.sched_setaffinity(0, cpus)


def find_centre(s):
    pic = s.screenshot("opening")
    x, y, w, hgt = s.inner_geometry()
    found = h.find_crosshair(pic, h.MAGENTA, (max(x, 0), max(y, 0), min(x + w, pic.width), min(y + hgt, pic.height)))
    if found is None or found[2] < 160 or found[3] < 160:
        raise SystemExit("no crosshair found in the window (%s)" % pic.path)
    return found[0], found[1]


def figures(passes, proc_ms):
    zooming = [p for p in passes if p[2]]
    new, last = [], None
    for p in zooming:
        if p[3] != last:
            new.append(p)
        last = p[3]
    if not new:
        return None
    wall = [p[0] / 1000.0 for p in new]
    cpu = [p[1] / 1000.0 for p in new]
    return {
        "frames": len(zooming), "new": len(new),
        "wall med": statistics.median(wall), "wall worst": max(wall),
        "cpu med": statistics.median(cpu), "cpu worst": max(cpu),
        "cpu/wall": sum(cpu) / sum(wall),
        "proc cpu": proc_ms, "proc/frame": proc_ms / len(zooming),
    }


def floor_program(build):
    path = os.path.join(build, "bench", "floor_widget")
    if not os.path.isfile(path):
        raise SystemExit("no %s: configure the build with -DQUILLMERE_BENCH=ON and build the target floor_widget"
                         % path)
    return path


def floor_run(s, program, frames, args, folder):
    """The bare widget on the session's display: as many repaints as the
    holds drew, at the zoom's interval, on the same CPUs."""
    path = os.path.join(folder, "floor-frames.txt")
    subprocess.run([program, "--out", path, "--frames", str(frames), "--interval-ms", str(int(INTERVAL * 1000))],
                   env=s.env(), cwd=folder, check=True, timeout=60 + frames * INTERVAL * 3,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=cpu_limits(args.cpus))
    with open(path) as f:
        lines = f.read().splitlines()
    summary = [l for l in lines if l.startswith("#")]
    body = [l for l in lines[1:] if not l.startswith("#")]
    if not summary or not body:
        raise SystemExit("the floor widget wrote no frames (%s)" % path)
    fields = summary[-1].split()
    proc_ms = int(fields[2]) / 1000.0
    size = fields[6]
    passes = [(int(a), int(b), c == "1", float(d)) for a, b, c, d in (l.split() for l in body)]
    return figures(passes, proc_ms), size


def one_run(program_dir, args, run):
    cwd = os.getcwd()
    work = tempfile.mkdtemp(prefix="quill-held-zoom-")
    os.chdir(work)   # the session's screenshots and output go here
    try:
        h.SCREEN = SCREEN
        with h.Session(program_dir, "held_zoom_%d" % run, window_manager=not args.no_wm) as s:
            s.write("quillmer.ini", h.make_ini(settings(not args.no_wm, args.fresh_view)))
            s.write("quillmer.dat", spread_messages(args.messages, datetime.date.today()))
            frames_path = os.path.join(s.root, "frames.txt")
            s.extra_env = {"QUILLMERE_FRAME_TIMES": frames_path}
            s.start(limits=cpu_limits(args.cpus))
            s.settle(1.0)
            centre = find_centre(s)
            geometry = s.inner_geometry()
            n_in = steps_in(START_SIZE)
            in_passes, in_cpu = hold(s, centre, 1, (n_in - 1) * INTERVAL + MARGIN, frames_path)
            top = in_passes[-1][3][0] if in_passes else START_SIZE
            n_out = steps_out(top)
            out_passes, out_cpu = hold(s, centre, 3, (n_out - 1) * INTERVAL + MARGIN, frames_path)
            s.close()
            floor, floor_size = floor_run(s, args.floor, max(len(in_passes) + len(out_passes), 20), args, s.root)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                subprocess.run(["cp", frames_path, os.path.join(args.keep, "frames-%d.txt" % (run + 1))], check=True)
    finally:
        os.chdir(cwd)
        subprocess.run(["rm", "-rf", work])
    sizes = (in_passes[-1][3][0] if in_passes else None, out_passes[-1][3][0] if out_passes else None)
    return {
        "in": figures(in_passes, in_cpu),
        "out": figures(out_passes, out_cpu),
        "both": figures(in_passes + out_passes, in_cpu + out_cpu),
        "floor": floor,
    }, geometry, sizes, floor_size


# ----------------------------------------------------------------- the table

COLUMNS = [("frames", "%d"), ("new", "%d"), ("wall med", "%.2f"), ("wall worst", "%.2f"), ("cpu med", "%.2f"),
           ("cpu worst", "%.2f"), ("cpu/wall", "%.2f"), ("proc cpu", "%.0f"), ("proc/frame", "%.2f")]


def print_rows(head, rows):
    """The head and the rows, every column right-aligned to its widest cell."""
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    for r in [head] + rows:
        print("  ".join(c.rjust(w) for c, w in zip(r, widths)))


def cell(values, form, spread):
    med = statistics.median(values)
    text = form % med
    if spread:
        text += " [%s-%s]" % (form % min(values), form % max(values))
    return text


# What each figure is divided by in the table of multiples: the floor's
# figure of the same run.
FLOOR_OF = {"wall med": "wall med", "wall worst": "wall med", "cpu med": "cpu med", "cpu worst": "cpu med",
            "proc/frame": "proc/frame"}


def over_floor(run):
    floor = run["floor"]
    out = {}
    for phase in ("in", "out", "both"):
        got = run[phase]
        if got is None or floor is None:
            out[phase] = None
            continue
        out[phase] = {name: got[name] / floor[by] if floor[by] > 0 else float("nan")
                      for name, by in FLOOR_OF.items()}
    return out


def print_multiples(runs):
    spread = len(runs) > 1
    multiples = [over_floor(r) for r in runs]
    columns = [(name, "%.1f") for name in FLOOR_OF]
    rows = []
    for phase in ("in", "out", "both"):
        got = [m[phase] for m in multiples if m[phase] is not None]
        if not got:
            rows.append([phase] + ["-"] * len(columns))
            continue
        rows.append([phase] + [cell([g[name] for g in got], form, spread) for name, form in columns])
    head = ["hold"] + ["%s x floor" % name for name, _ in columns]
    print_rows(head, rows)
    print("(each figure divided by the floor's of the same run: wall and cpu by its medians, proc/frame by its "
          "proc/frame%s)" % ("; median [smallest-largest] of %d runs" % len(runs) if spread else ""))


def print_table(runs):
    spread = len(runs) > 1
    rows = []
    for phase in ("in", "out", "both", "floor"):
        got = [r[phase] for r in runs if r[phase] is not None]
        if not got:
            rows.append([phase] + ["-"] * len(COLUMNS))
            continue
        rows.append([phase] + [cell([g[name] for g in got], form, spread) for name, form in COLUMNS])
    head = ["hold"] + [name for name, _ in COLUMNS]
    print_rows(head, rows)
    print("(wall and cpu in ms per pass over the new sizes' passes; proc cpu in ms over the hold%s)"
          % ("; median [smallest-largest] of %d runs" % len(runs) if spread else ""))


def machine(label):
    load = " ".join("%.2f" % v for v in os.getloadavg())
    # ps's figure is each process's CPU time over its life; ps itself and this script are left out.
    listed = subprocess.run(["ps", "-eo", "pid,pcpu,comm", "--sort=-pcpu", "--no-headers"], capture_output=True,
                            text=True).stdout.splitlines()
    busiest = [" ".join(l.split()[1:]) for l in listed
               if l.split()[0] != str(os.getpid()) and l.split()[-1] != "ps"][:5]
    print("%s: load average %s; busiest: %s" % (label, load, ", ".join(" ".join(b.split()[::-1]) + "%"
                                                                          for b in busiest)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", required=True, help="a build folder: DIR/quillmere/quillmere is run")
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--cpus", type=int, default=0, help="run the program on this many CPUs")
    ap.add_argument("--no-wm", action="store_true", help="no window manager: the window at 0,0 at the screen's size")
    ap.add_argument("--fresh-view", action="store_true",
                    help="open on a fresh start's view (the middle of the top block) instead of 15 June next year")
    ap.add_argument("--messages", type=int, default=MESSAGES, help="how many messages (2,000 unless told)")
    ap.add_argument("--keep", metavar="DIR", help="copy each run's frame file there (frames-K.txt)")
    args = ap.parse_args()
    args.floor = floor_program(os.path.abspath(args.build))
    program_dir = os.path.join(os.path.abspath(args.build), "quillmere")
    if not os.path.isfile(os.path.join(program_dir, "quillmere")):
        raise SystemExit("no program at %s/quillmere" % program_dir)
    head = subprocess.run(["git", "-C", os.path.abspath(args.build), "log", "-1", "--format=%h %s"],
                          capture_output=True, text=True).stdout.strip()
    changed = subprocess.run(["git", "-C", os.path.abspath(args.build), "status", "--porcelain", "--untracked-files=no"],
                             capture_output=True, text=True).stdout.strip()
    print("program: %s (%s%s)" % (program_dir, head or "no git", " + local changes" if changed else ""))
    print("cpus: %s of %d; window manager: %s; %d messages, 3D, frame rate 9" % (
        args.cpus or "all", len(os.sched_getaffinity(0)), "none" if args.no_wm else "openbox", args.messages))
    machine("start")
    runs = []
    for k in range(args.repeat):
        result, geometry, sizes, floor_size = one_run(program_dir, args, k)
        runs.append(result)
        print("run %d: window inside %dx%d at %d,%d; sizes reached %.6g, %.6g; floor widget %s" % (
            k + 1, geometry[2], geometry[3], geometry[0], geometry[1], sizes[0] or 0, sizes[1] or 0, floor_size),
            flush=True)
    machine("end")
    print_table(runs)
    print()
    print_multiples(runs)


if __name__ == "__main__":
    main()
