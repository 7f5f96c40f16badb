#!/usr/bin/env python3
"""The user's files kept exactly. A text pasted into the edit line stays one line
of the message file and of the log; a stored text longer than Qt's default edit
limit comes back whole; a blank last line heals after one run; a backup that
cannot be written does not hide this run's entry at the next start; files that
are not regular files (FIFOs, a device, a link loop) are refused with a box and
never make the program wait; and a program folder whose name is no UTF-8 finds
its bitmap and help file."""

import datetime
import os
import stat
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

BLACK = (0, 0, 0)

CLIPBOARD_OWNER = r"""
import sys, tkinter
root = tkinter.Tk()
root.withdraw()
root.clipboard_clear()
root.clipboard_append(sys.argv[1])
root.update()
print("ready", flush=True)
root.after(60000, root.destroy)
root.mainloop()
"""


def future_key():
    return (datetime.date.today().year + 1, 6, 15, -1, -1)


def session_ini(extra=None):
    v = h.plain_options()
    yr, mth, day = future_key()[:3]
    v.update(h.view_on_day(yr, mth, day, 6000))
    v.update(extra or {})
    return h.make_ini(v)


def own_clipboard(s, text):
    """A small Tk program on the test's display that owns the clipboard with text."""
    proc = subprocess.Popen([sys.executable, "-c", CLIPBOARD_OWNER, text], env=s.env(), stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=h._die_with_parent)
    h.check_equal(proc.stdout.readline().strip(), b"ready", "the clipboard owner started")
    return proc


def start_with_box(s, candidates):
    """Starts the program, which must show one box while it starts; gives its text."""
    seen = []

    def on_box(wid):
        seen.append(s.box_text(wid, candidates))
        s.dismiss(wid)
    s.start(on_box=on_box)
    h.check_equal(len(seen), 1, "boxes at start")
    return seen[0]


def box_after(s, keys, candidates):
    before = set(s.boxes())
    s.key(*keys)
    wid = s.wait_box(exclude=before, timeout=10)
    text = s.box_text(wid, candidates)
    s.dismiss(wid)
    return text


def kill(s):
    s.stop_all()


def test_paste(program_dir):
    key = future_key()
    with h.Session(program_dir, "user_files_paste") as s:
        s.write("quillmer.ini", session_ini())
        s.start()
        owner = own_clipboard(s, "first\r\nsecond\x1athird\nfourth\r")
        try:
            s.key("ctrl+v")
            s.key("Return")
        finally:
            owner.kill()
            owner.wait(5)
        h.check_equal(s.close(), 0, "exit code")
        one_line = "first  second third fourth "
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, one_line), "a pasted text is one record")
        h.check_log_lines(s.read("quillmer.log"), [(key, one_line)])


def test_stored_line_feed(program_dir):
    """A lone LF in a stored text (a hand-edited file) is the user's: typing
    beside it keeps it, and the log gets the text as entered."""
    key = future_key()
    with h.Session(program_dir, "user_files_stored_lf") as s:
        s.write("quillmer.ini", session_ini())
        s.write("quillmer.dat", h.dat_line(key, "one\ntwo"))
        s.start()
        s.key("End")
        s.type("!")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "one\ntwo") + h.dat_line(key, "one\ntwo!"),
                      "the stored LF is kept")


def test_long_text(program_dir):
    key = future_key()
    text = "".join(chr(ord("a") + i % 26) for i in range(42010))
    with h.Session(program_dir, "user_files_long") as s:
        s.write("quillmer.ini", session_ini())
        s.write("quillmer.dat", h.dat_line(key, text))
        s.start()
        s.key("Return")   # the stored text, entered again unchanged
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text) * 2, "the text entered again is whole")
        h.check_log_lines(s.read("quillmer.log"), [(key, text)])


def test_blank_last_line(program_dir):
    key = future_key()
    with h.Session(program_dir, "user_files_blank_line") as s:
        s.write("quillmer.ini", session_ini())
        s.write("quillmer.dat", h.dat_line(key, "kept") + b"\r\n")
        shown = start_with_box(s, ["Invalid argument to date encode", "Invalid numeric input"])
        h.check_equal(shown, "Invalid argument to date encode", "the box of the first start")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "kept"), "the blank line is gone")
        s.start()   # fails on any box
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "kept"), "the file after the second run")


def test_failed_backup(program_dir):
    key = future_key()
    with h.Session(program_dir, "user_files_failed_backup") as s:
        s.write("quillmer.ini", session_ini())
        s.write("quillmer.dat", h.dat_line(key, "old text"))
        s.write("quillmer.bak", b"older backup\r\n")
        os.chmod(s.path("quillmer.bak"), 0o444)   # refused also when the tests run as root
        shown = start_with_box(s, ["File access denied", "Disk full"])
        h.check_equal(shown, "File access denied", "the backup's box")
        # The stored "old text" erased, then replaced by typing (Shift+Home
        # would also bring today to the middle).
        s.key("End", *["BackSpace"] * len("old text"))
        s.type("NEWTEXT")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "old text") + h.dat_line(key, "NEWTEXT"),
                      "the entry is the newest record of its key")
        h.check_equal(s.read("quillmer.bak"), b"older backup\r\n", "the read-only backup is untouched")


def make_fifo(s, name):
    os.mkfifo(s.path(name))


def check_fifo(s, name):
    h.check(stat.S_ISFIFO(os.lstat(s.path(name)).st_mode), "%s is still a FIFO" % name)


def test_special_files(program_dir):
    texts = ["File access denied", "I/O error 40", "Invalid numeric input"]
    # The message file as a FIFO and as a link to a device: refused at once,
    # and the save refuses to replace them.
    for name, make in (("fifo", lambda s: make_fifo(s, "quillmer.dat")),
                       ("device", lambda s: os.symlink("/dev/zero", s.path("quillmer.dat")))):
        with h.Session(program_dir, "user_files_dat_" + name) as s:
            s.write("quillmer.ini", session_ini())
            make(s)
            h.check_equal(start_with_box(s, texts), "File access denied", "%s at start" % name)
            h.check_equal(box_after(s, ["ctrl+x"], texts), "File access denied", "%s at closing" % name)
            h.check(s.running(), "the window stays open after the refused save")
            kill(s)
            if name == "fifo":
                check_fifo(s, "quillmer.dat")
            else:
                h.check(os.path.islink(s.path("quillmer.dat")), "the link is kept")
                h.check(stat.S_ISCHR(os.stat("/dev/zero").st_mode), "the device is untouched")

    with h.Session(program_dir, "user_files_log_fifo") as s:
        s.write("quillmer.ini", session_ini())
        make_fifo(s, "quillmer.log")
        s.start()
        s.type("entry")
        h.check_equal(box_after(s, ["Return"], texts), "File access denied", "a log that is a FIFO")
        h.check_equal(s.close(), 0, "exit code")
        check_fifo(s, "quillmer.log")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(future_key(), "entry"), "the entry is saved")

    with h.Session(program_dir, "user_files_log_loop") as s:
        s.write("quillmer.ini", session_ini())
        os.symlink("quillmer.log", s.path("quillmer.log"))
        s.start()
        s.type("entry")
        h.check_equal(box_after(s, ["Return"], texts), "I/O error 40", "a log that is a link loop")
        h.check_equal(s.close(), 0, "exit code")

    with h.Session(program_dir, "user_files_help_fifo") as s:
        s.write("quillmer.ini", session_ini())
        os.remove(s.path("Quillmer.hlp"))
        make_fifo(s, "Quillmer.hlp")
        s.start()
        s.key("F1")
        time.sleep(1.0)
        for w in s.windows():
            if w != s.wid and s.running() and "Help" in s.window_name(w):
                s.key("Escape", wid=w)
        for w in s.boxes():
            s.dismiss(w)
        h.check_equal(s.close(), 0, "exit code: the window still answers after F1")
        check_fifo(s, "Quillmer.hlp")

    with h.Session(program_dir, "user_files_ini_fifo") as s:
        make_fifo(s, "quillmer.ini")
        s.start()   # the defaults, without a box and without waiting
        unable = "Unable to write to " + s.path("quillmer.ini")
        h.check_equal(box_after(s, ["ctrl+x"], [unable] + texts), unable, "a settings file that is a FIFO")
        s.wait_exit()
        check_fifo(s, "quillmer.ini")

    # A dangling link is created at its target and stays a link.
    with h.Session(program_dir, "user_files_dangling") as s:
        s.write("quillmer.ini", session_ini())
        os.mkdir(s.path("data"))
        os.symlink("data/messages.dat", s.path("quillmer.dat"))
        s.start()
        s.type("linked")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check(os.path.islink(s.path("quillmer.dat")), "the link is kept")
        h.check_equal(s.read("data/messages.dat"), h.dat_line(future_key(), "linked"), "the link's target")


def test_latin1_folder(program_dir):
    folder = os.fsdecode(b"Quill caf\xe9")
    with h.Session(program_dir, "user_files_latin1", folder=folder) as s:
        s.start()
        pic = s.screenshot("latin1-folder")
        x, y, w, hgt = s.geometry()
        corners = [pic.pixel(px, py) for px, py in ((x + 12, y + 40), (x + w - 12, y + hgt - 70))]
        h.check(BLACK not in corners, "the default bitmap is drawn: %r" % corners)
        before = set(s.windows())
        s.key("F1")
        help_window = s.wait_window("^Quillmere Help", exclude=before, timeout=10)
        s.key("Escape", wid=help_window)
        h.check_equal(s.close(), 0, "exit code")
        raw = dict(((sec, k), v) for sec, keys in h.parse_ini(s.read("quillmer.ini")) for k, v in keys)
        saved = raw[("Options", "Background Bitmap File")].encode("latin-1")
        h.check_equal(saved, os.fsencode(s.path("jade.bmp")), "the bitmap path, byte for byte")
        s.start()
        again = s.screenshot("latin1-folder-again")
        corners = [again.pixel(px, py) for px, py in ((x + 12, y + 40), (x + w - 12, y + hgt - 70))]
        h.check(BLACK not in corners, "the saved path is found at the next start: %r" % corners)
        h.check_equal(s.close(), 0, "exit code")


def main(program_dir):
    failures = []
    for test in (test_paste, test_stored_line_feed, test_long_text, test_blank_last_line, test_failed_backup, test_special_files,
                 test_latin1_folder):
        try:
            test(program_dir)
            h.log("%s: passed" % test.__name__)
        except h.TestFailure as e:
            failures.append("%s: %s" % (test.__name__, e))
            h.log(failures[-1])
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
