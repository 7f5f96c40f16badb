#!/usr/bin/env python3
"""Failed writes end to end. The tests run as root, for whom a read-only folder
does not stop writes, so the failures are made otherwise: a file path that is a
directory, a file size limit on the program (RLIMIT_FSIZE, with SIGXFSZ
ignored so that a write past the limit fails instead of killing the program),
which is what a full disk looks like to it, and a read-only folder with the
program run as another user. Each failure must show a message
box and leave the previous file whole; closing again once the cause is gone
must succeed with nothing entered lost."""

import os
import resource
import signal
import subprocess
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

LIMIT = 2048


def limited(size):
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
    return apply


def lift_limit(s):
    subprocess.run(["prlimit", "--pid", str(s.pid()), "--fsize=unlimited:unlimited"], check=True)


def view_ini(**extra):
    v = h.plain_options()
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, 6000))
    for (sec, k), val in extra.items():
        v[(sec, k)] = val
    return v, (yr, mth, day, -1, -1)


# What a failure may be called: a full disk shows to the program as a write past
# the size limit (EFBIG, 27), a directory in the way as EISDIR (21).
DISK_FULL = ["Disk full", "I/O error 27"]
IN_THE_WAY = ["File access denied", "I/O error 21"]


def autosave_failed(s, error):
    """The report of a save that failed while the program ran."""
    return ("Your messages could not be saved to " + s.path("quillmer.dat") + ":\n" + error +
            "\n\nThey are kept while Quillmere runs. The next entry and closing try again.")


def folder_unwritable(s):
    return ("Quillmere keeps your messages and settings in files beside the program, but nothing can be "
            "written in its folder:\n" + s.dir + "/\n\nMessages you enter now cannot be saved there. To keep "
            "them, install Quillmere for yourself in a folder you can write to, for example with its per-user "
            "installer (scripts/install), which puts it in ~/.local/share/quillmere/.")


def boxed(s, label, candidates, box=None):
    """The next message box (or the one given): screenshot it, find which candidate
    text it shows, press OK. Returns the text."""
    box = box or s.wait_box()
    geom = s.geometry(box)
    s.screenshot(label)
    h.check(geom[2] < 900 and geom[3] < 400, "a message box, not another main window: %r" % (geom,))
    text = s.box_text(box, candidates)
    h.log("%s: message box %s at %r shows %r" % (label, box, geom, text))
    s.dismiss(box)
    h.check(text is not None, "%s: the box shows none of %r (see %s)" % (label, candidates, s.artifacts))
    return text


def case_message_file_is_a_directory(program_dir):
    v, key = view_ini()
    with h.Session(program_dir, "failed_dat_directory") as s:
        s.write("quillmer.ini", h.make_ini(v))
        os.mkdir(s.path("quillmer.dat"))
        # Reading a directory may already fail at start; the window comes all the same.
        s.start(on_box=lambda w: boxed(s, "start", IN_THE_WAY, box=w))
        s.type("kept through a failed save")
        s.key("Return")
        s.key("ctrl+x")
        boxed(s, "save-fails", IN_THE_WAY)
        h.check(s.running(), "the window stays open after a failed save")
        h.check(os.path.isdir(s.path("quillmer.dat")), "the directory in the way is untouched")
        os.rmdir(s.path("quillmer.dat"))
        h.check_equal(s.close(), 0, "exit code once the save can succeed")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "kept through a failed save"),
                      "the entry survived the failed save")
        h.check_log_lines(s.read("quillmer.log"), [(key, "kept through a failed save")])


def case_full_disk_for_log_and_messages(program_dir):
    v, key = view_ini()
    yr = key[0]
    seed = b"".join(h.dat_line((yr, 1 + i % 12, 1 + i % 28, i % 24, 15 * (i % 4)), "seeded record %02d" % i)
                    for i in range(36))
    h.check(1000 < len(seed) < LIMIT, "seed below the limit: %d" % len(seed))
    old_log = b"".join(b"  an old line of the log %03d\r\n" % i for i in range(120))
    h.check(len(old_log) > LIMIT, "log above the limit")
    text = "a long message " * 50
    with h.Session(program_dir, "failed_full_disk") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", seed)
        s.write("quillmer.log", old_log)
        s.start(limits=limited(LIMIT))
        h.check_equal(s.read("quillmer.bak"), seed, "backup written below the limit")
        h.check(not s.boxes(), "no message box at a start that fits the limit")
        s.type(text, delay=2)
        s.key("Return")
        shown = boxed(s, "log-append-fails", DISK_FULL)
        h.check_equal(s.read("quillmer.log"), old_log, "the log after a failed append")
        # The save a few seconds after the entry fails too, and says so.
        boxed(s, "autosave-fails", [autosave_failed(s, shown)])
        h.check_equal(s.read("quillmer.dat"), seed, "the message file after a failed save while running")
        s.key("ctrl+x")
        boxed(s, "save-fails", DISK_FULL)
        h.check(s.running(), "the window stays open after a failed save")
        h.check_equal(s.read("quillmer.dat"), seed, "the message file after a failed save is the old one, whole")
        leftovers = sorted(set(os.listdir(s.dir)) - set(os.listdir(s.source))
                           - {"quillmer.ini", "quillmer.dat", "quillmer.bak", "quillmer.log"})
        h.check_equal(leftovers, [], "no half-written files left beside the program")
        lift_limit(s)
        h.check_equal(s.close(), 0, "exit code once the disk has room")
        h.check_equal(s.read("quillmer.dat"), seed + h.dat_line(key, text),
                      "the entry of the failed run is saved at the second close")
        h.check_equal(s.read("quillmer.log"), old_log, "the failed log line is not written later")


def case_settings_unwritable(program_dir):
    """Settings that cannot be saved: the error names the file, the program ends all
    the same, and an old settings file stays whole."""
    v, key = view_ini()
    padding = {("Kept", "Line %03d" % i): "x" * 40 for i in range(60)}
    order = h.SAVE_ORDER + [("Kept", sorted(k for _, k in padding))]
    v.update(padding)
    old_ini = h.make_ini(v, order=order)
    h.check(len(old_ini) > LIMIT, "settings file above the limit")
    with h.Session(program_dir, "failed_settings") as s:
        s.write("quillmer.ini", old_ini)
        s.start(limits=limited(LIMIT))
        s.key("ctrl+q")
        s.key("ctrl+x")
        boxed(s, "settings-save-fails", ["Unable to write to " + s.path("quillmer.ini")])
        h.check_equal(s.wait_exit(), 0, "the program ends after the settings error")
        h.check_equal(s.read("quillmer.ini"), old_ini, "old settings file whole after a failed save")
        h.check_equal(s.read("quillmer.dat"), b"", "messages were saved before the settings")

    with h.Session(program_dir, "failed_settings_directory") as s:
        os.mkdir(s.path("quillmer.ini"))
        s.start()
        s.key("ctrl+x")
        boxed(s, "settings-save-fails", ["Unable to write to " + s.path("quillmer.ini")])
        h.check_equal(s.wait_exit(), 0, "the program ends after the settings error")
        h.check(os.path.isdir(s.path("quillmer.ini")) and not os.listdir(s.path("quillmer.ini")),
                "the directory in the way is untouched")


def case_read_only_folder(program_dir):
    """The program folder read-only for the user who runs the program (root writes
    anywhere, so the program runs as nobody): the backup, the log and the message
    file cannot be written. Each failure shows "File access denied"; the message
    file stays whole, and once the folder can be written again closing saves the
    entry without losing the records that could not be loaded."""
    v, key = view_ini()
    yr = key[0]
    seed = h.dat_line((yr, 2, 3, -1, -1), "seeded one") + h.dat_line((yr, 4, 5, 6, -1), "seeded two")
    nobody = (65534, 65534)

    def as_nobody():
        os.setgroups([])
        os.setgid(nobody[1])
        os.setuid(nobody[0])

    with h.Session(program_dir, "failed_read_only") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.write("quillmer.dat", seed)
        os.chmod(s.root, 0o755)
        os.chown(s.home, *nobody)
        os.chmod(s.dir, 0o555)
        try:
            texts = []

            def start_box(w):
                shown = s.box_text(w, [folder_unwritable(s)], plain=True) or s.box_text(w, ["File access denied"])
                texts.append(shown)
                s.dismiss(w)
            s.start(limits=as_nobody, on_box=start_box)
            h.check_equal(texts, [folder_unwritable(s), "File access denied"],
                          "a folder that takes no files is named once, then the backup cannot be written")
            h.check(not s.exists("quillmer.bak"), "no backup in a read-only folder")
            s.type("entered read-only")
            s.key("Return")
            boxed(s, "log-fails", ["File access denied"])
            boxed(s, "autosave-fails", [autosave_failed(s, "File access denied")])
            s.key("ctrl+x")
            boxed(s, "save-fails", ["File access denied"])
            h.check(s.running(), "the window stays open after a failed save")
            h.check_equal(s.read("quillmer.dat"), seed, "the message file after a failed save")
            os.chmod(s.dir, 0o777)
            h.check_equal(s.close(), 0, "exit code once the folder can be written")
        finally:
            os.chmod(s.dir, 0o755)
        lines = s.read("quillmer.dat").splitlines(keepends=True)
        want = seed.splitlines(keepends=True) + [h.dat_line(key, "entered read-only")]
        h.check_equal(sorted(lines), sorted(want),
                      "records of the stopped load and the new entry, all in the message file")
        h.check(not s.exists("quillmer.log"), "the failed log line is not written later")


def main(program_dir):
    failures = []
    for case in (case_message_file_is_a_directory, case_full_disk_for_log_and_messages,
                 case_settings_unwritable, case_read_only_folder):
        try:
            case(program_dir)
        except h.TestFailure as e:
            failures.append("%s: %s" % (case.__name__, e))
            h.log("FAILED", failures[-1])
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
