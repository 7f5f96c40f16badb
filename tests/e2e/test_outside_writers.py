#!/usr/bin/env python3
"""Another program writes quillmer.dat while the running program saves it: the
save at the end (SIGTERM, at a random moment of the other program's write)
never takes a file caught in the middle of being written, so that neither the
records it loaded nor the other program's new line are lost; what the other
program was still writing when the end could wait no longer is kept as a
quillmer.outside-*.dat beside it. Writers: in place (truncate, then write) at
two speeds, cp, a new file renamed over it. And an older copy put in place
after a save of the run gives up none of the records that save wrote."""

import glob
import os
import random
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

LINES = 20000
SAVE_PAUSE = 5.0


def base_bytes(year):
    return b"".join(h.dat_line((year, 1 + i % 12, 1 + i % 28, -1, -1), "base %d" % i) for i in range(LINES))


def in_place(pieces, pause):
    def write(path, data):
        fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
        step = len(data) // pieces + 1
        for at in range(0, len(data), step):
            os.write(fd, data[at:at + step])
            time.sleep(pause)
        os.close(fd)
    return write


def with_cp(path, data):
    source = path + ".source"
    with open(source, "wb") as f:
        f.write(data)
    subprocess.run(["cp", source, path], check=True)
    os.remove(source)


def renamed_over(path, data):
    temp = path + ".writer"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


def texts(folder):
    """Every message text of quillmer.dat and of the copies kept beside it."""
    out = []
    for p in [os.path.join(folder, "quillmer.dat")] + glob.glob(os.path.join(folder, "quillmer.outside-*.dat")):
        with open(p, "rb") as f:
            for line in f.read().split(b"\r\n"):
                if len(line) > 23:
                    out.append(line[23:].decode("latin-1"))
    return out


def case_writers(program_dir):
    year = h.future_day()[0]
    base = base_bytes(year)
    writers = [("in place, slow (about 1.5 s)", in_place(60, 0.025), 3, 1.5),
               ("in place, fast pieces", in_place(200, 0.0005), 3, 0.3),
               ("cp", with_cp, 3, 0.1),
               ("a new file renamed over it", renamed_over, 3, 0.1)]
    rng = random.Random(20261222)
    results = []
    with h.Session(program_dir, "outside_writers") as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        for name, write, trials, span in writers:
            lost_trials = 0
            for trial in range(trials):
                for p in glob.glob(s.path("quillmer.outside-*.dat")):
                    os.remove(p)
                s.write("quillmer.dat", base)
                s.start()
                theirs = "theirs %d" % trial
                data = base + h.dat_line((year, 12, 12, -1, -1), theirs)
                writer = threading.Thread(target=write, args=(s.path("quillmer.dat"), data))
                writer.start()
                time.sleep(rng.uniform(0, span))
                os.kill(s.pid(), signal.SIGTERM)
                status = s.wait_exit()
                writer.join()
                found = set(texts(s.dir))
                missing = [t for t in ["base %d" % i for i in range(LINES)] + [theirs] if t not in found]
                kept = glob.glob(s.path("quillmer.outside-*.dat"))
                h.log("%s, trial %d: exit %d, %d missing%s" % (name, trial, status, len(missing),
                                                              ", kept aside: %s" % kept if kept else ""))
                lost_trials += bool(missing) or status != 0
            results.append((name, lost_trials, trials))
    for name, lost, trials in results:
        h.log("%s: %d of %d trials lost messages" % (name, lost, trials))
    h.check_equal([r for r in results if r[1]], [], "writers whose trials lost messages")


def case_older_copy(program_dir):
    yr, mth, day = h.future_day()
    v = h.plain_options()
    v.update(h.view_on_day(yr, mth, day, 6000))
    older = h.dat_line((yr, 1, 1, -1, -1), "in the older copy too")
    newer = b"".join(h.dat_line((yr, 2, 1 + i, -1, -1), "newer %d" % i) for i in range(10))
    with h.Session(program_dir, "outside_writers_older_copy") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", older + newer)
        shutil.copy(s.path("quillmer.dat"), s.path("yesterday.dat"))
        with open(s.path("yesterday.dat"), "wb") as f:
            f.write(older)
        s.start()
        s.type("entered today")
        s.key("Return")
        entered = time.time()
        while b"entered today" not in s.read("quillmer.dat"):
            h.check(time.time() - entered < SAVE_PAUSE + 5, "the entry is saved while the program runs")
            time.sleep(0.1)
        # A restore (or a sync tool) puts yesterday's file in place.
        os.replace(s.path("yesterday.dat"), s.path("quillmer.dat"))
        past = time.time() - 86400
        os.utime(s.path("quillmer.dat"), (past, past))
        os.kill(s.pid(), signal.SIGTERM)
        h.check_equal(s.wait_exit(), 0, "exit status")
        saved = s.read("quillmer.dat")
        for i in range(10):
            h.check(("newer %d" % i).encode() in saved, "record %d the older copy lacked is kept" % i)
        h.check(b"in the older copy too" in saved and b"entered today" in saved, "the rest is there too")


def main(program_dir):
    case_writers(program_dir)
    case_older_copy(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
