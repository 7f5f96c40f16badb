#!/usr/bin/env python3
"""A second start on a folder, under openbox: the running copy listens on an
owner-only socket in the runtime folder; a second copy asks it to bring its
window forward (from behind another window, or minimised) and ends with
status 3 without a box of its own; the socket goes when the program closes.
A socket under that name that is another user's is neither used nor replaced:
the second copy shows the box that the folder is in use. Without a runtime
folder (XDG_RUNTIME_DIR unset) the socket lives in an owner-only folder of the
user's own under the temporary folder, and a second start still brings the
window forward; a link standing under that folder's name is refused."""

import glob
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

FOLDER_BUSY_STATUS = 3


def sockets(s):
    return glob.glob(os.path.join(s.home, "quillmere-*.socket"))


def active_window(s):
    out = s.x("xdotool", "getactivewindow", check_rc=False).strip()
    return out


def start_second(s, extra_env=None):
    out = open(os.path.join(s.artifacts, "second-copy-output.txt"), "ab")
    env = dict(s.program_env(), **(extra_env or {}))
    return subprocess.Popen([s.path("quillmere")], cwd=s.root, env=env, stdout=out, stderr=out,
                            start_new_session=True, preexec_fn=h._child_setup())


def end_of(second, s, windows_before):
    """Waits for the second copy to end, watching that it shows no window."""
    deadline = time.time() + h.EXIT_TIMEOUT
    while second.poll() is None:
        new = [w for w in s.windows() if w not in windows_before]
        h.check(not new, "the second copy shows no window: %r" % [(w, s.window_name(w)) for w in new])
        h.check(time.time() < deadline, "the second copy ends")
        time.sleep(0.05)
    return second.returncode


def wait_active(s, wid, timeout=5.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if active_window(s) == wid:
            return True
        time.sleep(0.1)
    return False


def case_brings_the_window_forward(program_dir):
    with h.Session(program_dir, "second_start_forward", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.start()
        found = sockets(s)
        h.check_equal(len(found), 1, "one socket in the runtime folder")
        st = os.lstat(found[0])
        h.check(stat.S_ISSOCK(st.st_mode), "it is a socket")
        h.check_equal(st.st_uid, os.geteuid(), "the socket's owner")
        h.check_equal(st.st_mode & 0o077, 0, "nobody else may use the socket")
        main_wid = s.wid

        # Behind another window that has the keyboard.
        cover = subprocess.Popen(["xmessage", "-geometry", "1200x900+0+0", "a window over the calendar"],
                                 env=s.env(), start_new_session=True, preexec_fn=h._child_setup(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            cover_wid = s.wait_window("^xmessage$")
            s.x("xdotool", "windowactivate", "--sync", cover_wid, check_rc=False)
            h.check(wait_active(s, cover_wid), "the other window is active before the second start")
            before = set(s.windows())
            second = start_second(s, {"XDG_ACTIVATION_TOKEN": "token-of-the-desktop"})
            h.check_equal(end_of(second, s, before), FOLDER_BUSY_STATUS, "exit status of the second copy")
            h.check(wait_active(s, main_wid), "the running window is active after the second start (active: %s)"
                    % active_window(s))
            s.screenshot("forward-over-another")

            # Minimised: it comes back.
            s.x("xdotool", "windowminimize", main_wid)
            deadline = time.time() + 5
            while "IsViewable" in s.x("xwininfo", "-id", main_wid) and time.time() < deadline:
                time.sleep(0.1)
            h.check("IsViewable" not in s.x("xwininfo", "-id", main_wid), "the window is minimised")
            second = start_second(s)
            h.check_equal(end_of(second, s, before), FOLDER_BUSY_STATUS, "exit status of the second copy")
            h.check(wait_active(s, main_wid), "the minimised window is back and active")
            h.check("IsViewable" in s.x("xwininfo", "-id", main_wid), "the window is shown again")
        finally:
            cover.kill()
            cover.wait(5)
        h.check(s.running(), "the first copy runs on")
        h.check_equal(s.close(), 0, "exit code of the first copy")
        h.check_equal(sockets(s), [], "the socket goes with the program")


def case_another_users_socket_is_not_used(program_dir):
    if os.geteuid() != 0:
        h.log("skipped: making another user's socket needs root")
        return
    with h.Session(program_dir, "second_start_foreign", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.start()
        name = sockets(s)[0]
        h.check_equal(s.close(), 0, "exit code")
        # Someone else's socket under the name, listening.
        foreign = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        foreign.bind(name)
        foreign.listen(4)
        os.lchown(name, 65534, 65534)
        try:
            s.start()
            h.check_equal(os.lstat(name).st_uid, 65534, "the other user's socket is not replaced")
            windows = set(s.windows())
            second = start_second(s)
            box = s.wait_window("^Quillmere$", exclude=windows)
            h.check(s.is_transient(box) or box != s.wid, "the second copy shows the box")
            foreign.setblocking(False)
            try:
                foreign.accept()
                h.check(False, "the second copy connected to the other user's socket")
            except BlockingIOError:
                pass
            s.key("Return", wid=box)
            h.check_equal(second.wait(h.EXIT_TIMEOUT), FOLDER_BUSY_STATUS, "exit status of the refused copy")
            h.check_equal(s.close(), 0, "exit code of the first copy")
        finally:
            foreign.close()


def behind_a_cover(s, then):
    """Puts another window over the calendar, with the keyboard, and runs then()."""
    cover = subprocess.Popen(["xmessage", "-geometry", "1200x900+0+0", "a window over the calendar"],
                             env=s.env(), start_new_session=True, preexec_fn=h._child_setup(),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        cover_wid = s.wait_window("^xmessage$")
        s.x("xdotool", "windowactivate", "--sync", cover_wid, check_rc=False)
        h.check(wait_active(s, cover_wid), "the other window is active before the second start")
        then()
    finally:
        cover.kill()
        cover.wait(5)


def case_without_a_runtime_folder(program_dir):
    # A short temporary folder of the test's own: a socket's whole path must
    # fit its address, as it does under /tmp.
    temp = tempfile.mkdtemp(prefix="qt")
    try:
        without_a_runtime_folder(program_dir, temp)
    finally:
        shutil.rmtree(temp, ignore_errors=True)


def without_a_runtime_folder(program_dir, temp):
    with h.Session(program_dir, "second_start_no_runtime", window_manager=True) as s:
        s.write("quillmer.ini", h.make_ini(h.plain_options()))
        s.extra_env["TMPDIR"] = temp
        s.unset_env.add("XDG_RUNTIME_DIR")
        own = os.path.join(temp, "quillmere-%d" % os.geteuid())
        s.start()
        st = os.lstat(own)
        h.check(stat.S_ISDIR(st.st_mode), "a folder of the user's own in the temporary folder")
        h.check_equal(st.st_mode & 0o777, 0o700, "nobody else may enter it")
        found = glob.glob(os.path.join(own, "quillmere-*.socket"))
        h.check_equal(len(found), 1, "the socket in it")
        h.check_equal(sockets(s), [], "nothing in the home folder")

        def second_start():
            before = set(s.windows())
            second = start_second(s)
            h.check_equal(end_of(second, s, before), FOLDER_BUSY_STATUS, "exit status of the second copy")
            h.check(wait_active(s, s.wid), "the running window is active after the second start (active: %s)"
                    % active_window(s))
            s.screenshot("forward-without-a-runtime-folder")

        behind_a_cover(s, second_start)
        h.check_equal(s.close(), 0, "exit code of the first copy")
        h.check_equal(glob.glob(os.path.join(own, "*.socket")), [], "the socket goes with the program")

        # A link under the folder's name, even to a folder of the user's own,
        # is not used: the second copy shows the box instead.
        os.rmdir(own)
        elsewhere = os.path.join(temp, "elsewhere")
        os.makedirs(elsewhere, mode=0o700)
        os.symlink(elsewhere, own)
        s.start()
        h.check_equal(os.listdir(elsewhere), [], "no socket through the link")
        windows = set(s.windows())
        second = start_second(s)
        box = s.wait_window("^Quillmere$", exclude=windows)
        s.screenshot("box-with-a-link-for-the-folder")
        s.key("Return", wid=box)
        h.check_equal(second.wait(h.EXIT_TIMEOUT), FOLDER_BUSY_STATUS, "exit status of the refused copy")
        h.check_equal(s.close(), 0, "exit code of the first copy")


def main(program_dir):
    failures = []
    for case in (case_brings_the_window_forward, case_another_users_socket_is_not_used,
                 case_without_a_runtime_folder):
        try:
            case(program_dir)
        except (h.TestFailure, OSError) as e:
            failures.append("%s: %s" % (case.__name__, e))
            h.log("FAILED", failures[-1])
    h.check(not failures, "\n".join(failures))


if __name__ == "__main__":
    sys.exit(h.run(main))
