#!/usr/bin/env python3
"""How a session ends when it is not closed: a second copy on the same folder
whose running copy does not answer (stopped) is refused with a box and
touches nothing; entries reach the message file a few seconds
after they are made, so a SIGKILL loses nothing typed more than that before;
SIGTERM, SIGHUP and SIGINT save the messages and settings and end; a save that
fails on a signal leaves a rescue copy and a non-zero exit status; losing the
X server saves and ends; a close whose save keeps failing asks whether to end
without saving, No keeping the window and Yes ending with the file untouched;
the temporaries of a killed save are removed at start."""

import glob
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

# The saving rule of the running program: a pause after the last change.
SAVE_PAUSE = 5.0
FOLDER_BUSY_STATUS = 3


def settings_on_future_day():
    v = h.plain_options()
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, 6000))
    return h.make_ini(v), (yr, mth, day, -1, -1)


def session(program_dir, name):
    s = h.Session(program_dir, name)
    # A state folder of the test's own environment would take the copies elsewhere.
    if "XDG_STATE_HOME" in os.environ:
        s.extra_env["XDG_STATE_HOME"] = os.path.join(s.home, ".local", "state")
    return s


def enter(s, text):
    s.type(text)
    s.key("Return")
    return time.time()


def rescue_copies(s):
    """The rescue copies under the default state folder of the test's home."""
    return sorted(glob.glob(os.path.join(s.home, ".local", "state", "quillmere", "quillmer-*.dat")))


def folder_busy_text(folder):
    return ("Quillmere is already running from this folder, or another program is changing its messages "
            "right now:\n" + folder + "\n\nUse the Quillmere window that is already open, or wait until the "
            "change is finished and start Quillmere again. This copy ends without touching any file.")


def snapshot(folder):
    """Every file of the folder with its bytes and modification time."""
    out = {}
    for name in sorted(os.listdir(folder)):
        p = os.path.join(folder, name)
        st = os.lstat(p)
        out[name] = (st.st_mtime_ns, open(p, "rb").read() if os.path.isfile(p) else None)
    return out


def case_second_copy_is_refused(program_dir):
    ini, key = settings_on_future_day()
    with session(program_dir, "session_second_copy") as s:
        s.write("quillmer.ini", ini)
        s.start()
        entered = enter(s, "entry from A")
        # The first copy's own save after the entry is over before the second
        # copy starts, so that every change of the folder seen later is the
        # second copy's.
        while not (s.exists("quillmer.dat") and b"entry from A" in s.read("quillmer.dat")):
            h.check(time.time() - entered < SAVE_PAUSE + 5, "the first copy saved its entry")
            time.sleep(0.1)
        # A temporary like the one a killed save leaves: the second copy must not
        # take it, since the folder is in use.
        s.write(".quillmer.dat.999999.1.tmp", b"being written")
        before = snapshot(s.dir)
        windows = set(s.windows())
        # A running copy that answers brings its window forward instead (see
        # test_second_start); one that cannot answer leaves the box to tell.
        os.kill(s.pid(), signal.SIGSTOP)
        out = open(os.path.join(s.artifacts, "second-copy-output.txt"), "wb")
        second = subprocess.Popen([s.path("quillmere")], cwd=s.root, env=s.env(), stdout=out, stderr=out,
                                  start_new_session=True, preexec_fn=h._child_setup())
        try:
            box = s.wait_window("^Quillmere$", exclude=windows)
            text = s.box_text(box, [folder_busy_text(s.dir + "/")], plain=True)
            h.check(text is not None, "the box says that the folder is in use (see %s)" % s.artifacts)
            s.key("Return", wid=box)
            h.check_equal(second.wait(h.EXIT_TIMEOUT), FOLDER_BUSY_STATUS, "exit status of the refused copy")
        finally:
            os.kill(s.pid(), signal.SIGCONT)
            if second.poll() is None:
                os.killpg(second.pid, signal.SIGKILL)
                second.wait(5)
        h.check_equal(snapshot(s.dir), before, "the refused copy touched no file")
        h.check(s.running(), "the first copy runs on")
        h.check_equal(s.close(), 0, "exit code of the first copy")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, "entry from A"),
                      "the first copy's entries are in the message file")
        # Now the folder is free: the next start removes the stale temporary.
        s.start()
        h.check(not s.exists(".quillmer.dat.999999.1.tmp"), "a stale temporary removed once the folder is free")
        h.check_equal(s.close(), 0, "exit code")


def case_kill_after_an_entry_loses_nothing(program_dir):
    ini, key = settings_on_future_day()
    with session(program_dir, "session_sigkill") as s:
        s.write("quillmer.ini", ini)
        s.start()
        text = "typed before the power went"
        entered = enter(s, text)
        # When the entry reaches the file: the measure of what a kill can lose.
        saved_after = None
        while time.time() - entered < 10:
            if s.exists("quillmer.dat") and text.encode() in s.read("quillmer.dat"):
                saved_after = saved_after or time.time() - entered
            time.sleep(0.05)
        os.killpg(s.pid(), signal.SIGKILL)
        s.proc.wait(5)
        s.proc = None
        h.log("the entry reached the message file %s s after Enter" % saved_after)
        h.check(saved_after is not None and SAVE_PAUSE - 1.0 <= saved_after <= SAVE_PAUSE + 2.0,
                "saved about %.0f s after the entry, not at once nor much later: %r" % (SAVE_PAUSE, saved_after))
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text), "the message file after SIGKILL")
        leftovers = [n for n in os.listdir(s.dir) if n.endswith(".tmp")]
        h.check_equal(leftovers, [], "no temporary left by a save that had finished")


def case_signals_save(program_dir):
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        name = signal.Signals(number).name
        ini, key = settings_on_future_day()
        with session(program_dir, "session_" + name.lower()) as s:
            s.write("quillmer.ini", ini)
            s.start()
            text = "entered just before %s" % name
            enter(s, text)
            # Sent at once, long before the pause after the entry has passed.
            s.key("ctrl+m")
            s.settle()
            os.kill(s.pid(), number)
            h.check_equal(s.wait_exit(), 0, "%s: exit status of a session that saved" % name)
            h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text), "%s: the entry is saved" % name)
            ini_after = h.ini_dict(s.read("quillmer.ini"))
            h.check(ini_after != h.ini_dict(ini), "%s: the settings file is written (the view changed)" % name)
            h.check_equal(rescue_copies(s), [], "%s: no rescue copy when the save succeeds" % name)


def start_with_a_folder_for_messages(s, ini):
    """Starts on the saved view with a directory where quillmer.dat belongs,
    so that every save of the messages fails; the box of the failed load is
    dismissed."""
    s.write("quillmer.ini", ini)
    os.mkdir(s.path("quillmer.dat"))
    s.start(on_box=lambda w: s.dismiss(w))


def case_signal_with_a_failing_save(program_dir):
    ini, key = settings_on_future_day()
    with session(program_dir, "session_sigterm_failing") as s:
        start_with_a_folder_for_messages(s, ini)
        text = "kept by the rescue copy"
        enter(s, text)
        os.kill(s.pid(), signal.SIGTERM)
        status = s.wait_exit()
        h.check(status != 0, "a session that could not save ends with a non-zero status: %r" % status)
        h.check(os.path.isdir(s.path("quillmer.dat")), "the directory in the way is untouched")
        copies = rescue_copies(s)
        h.check_equal(len(copies), 1, "one rescue copy")
        h.check_equal(open(copies[0], "rb").read(), h.dat_line(key, text), "the rescue copy holds the entry")
        output = open(os.path.join(s.artifacts, "program-output.txt"), "rb").read().decode("utf-8", "replace")
        h.check(copies[0] in output and s.path("quillmer.dat") in output,
                "standard error names the file that failed and the copy: %r" % output)


def case_lost_display_saves(program_dir):
    """The X server killed outright, ended politely, and gone while a dialog is open."""
    for how, number, dialog in (("killed", signal.SIGKILL, False), ("ended", signal.SIGTERM, False),
                                ("killed-in-a-dialog", signal.SIGKILL, True)):
        ini, key = settings_on_future_day()
        with session(program_dir, "session_lost_display_" + how) as s:
            s.write("quillmer.ini", ini)
            s.start()
            text = "entered before the display went"
            enter(s, text)
            s.key("ctrl+m")
            s.settle()
            if dialog:
                s.key("ctrl+e")          # the Expiry Days prompt, modal
                s.new_window({s.wid})
            os.killpg(s.xvfb.pid, number)
            s.xvfb.wait(5)
            s.xvfb = None
            try:
                status = s.proc.wait(h.EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                raise h.TestFailure("%s: the program keeps running after its display went away" % how)
            s.proc = None
            h.log("%s: exit status after the display went: %r" % (how, status))
            h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text), "%s: the entry is saved" % how)
            h.check(h.ini_dict(s.read("quillmer.ini")) != h.ini_dict(ini), "%s: the settings file is written" % how)


def case_end_without_saving(program_dir):
    ini, key = settings_on_future_day()
    with session(program_dir, "session_end_without_saving") as s:
        start_with_a_folder_for_messages(s, ini)
        text = "only in the rescue copy"
        enter(s, text)
        s.key("ctrl+x")
        box = s.wait_box()
        s.screenshot("first-failed-close")
        s.dismiss(box)
        h.check(s.running(), "the first failed close keeps the window")
        h.check_equal(rescue_copies(s), [], "no rescue copy at the first failed close")

        s.key("ctrl+x")
        question = s.wait_box()
        s.screenshot("question")
        copies = rescue_copies(s)
        h.check_equal(len(copies), 1, "the rescue copy is written before the question")
        h.check_equal(open(copies[0], "rb").read(), h.dat_line(key, text), "the rescue copy holds the entry")
        s.key("Return", wid=question)          # No is the default
        s.wait_gone(question, timeout=5)
        s.settle()
        h.check(s.running(), "No keeps the window")

        s.key("ctrl+x")
        question = s.wait_box()
        s.key("alt+y", wid=question)
        h.check_equal(s.wait_exit(), 0, "Yes ends the program")
        h.check(os.path.isdir(s.path("quillmer.dat")) and not os.listdir(s.path("quillmer.dat")),
                "the message file's place is untouched")
        h.check_equal(len(rescue_copies(s)), 2, "each question comes with its own rescue copy")
        h.check(h.ini_dict(s.read("quillmer.ini")) is not None, "the settings are still written")


def main(program_dir):
    failures = []
    for case in (case_second_copy_is_refused, case_kill_after_an_entry_loses_nothing, case_signals_save,
                 case_signal_with_a_failing_save, case_lost_display_saves, case_end_without_saving):
        try:
            case(program_dir)
        except (h.TestFailure, OSError) as e:   # a file that is not there fails its case only
            failures.append("%s: %s" % (case.__name__, e))
            h.log("FAILED", failures[-1])
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
