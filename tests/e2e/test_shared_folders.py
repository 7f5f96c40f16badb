#!/usr/bin/env python3
"""Two copies of the program never write one message file at once. Two program
folders whose quillmer.dat links to one file exclude each other: the second
copy says the folder is in use and ends (status 3), and the companion tool
refuses to import into the other folder; the temporaries killed saves left
beside the shared file are removed by the copy that holds the lock. In a
program folder that can be written but not read (mode 0300) a lock file
stands in for the folder's own lock, so that a second copy there ends too.
One quillmer.dat hard-linked into two folders is locked as the file it is: the
copy of the second folder ends naming the folder that has it open."""

import os
import pwd
import shutil
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

TOOL = "quillmere-messages"
BUSY_STATUS = 3
RECORD = b"  2031   1   1  -1  -1 shared record\r\n"


def second_copy(s, executable, user=None, box=True):
    """Starts another copy of the program on the session's display; it must show
    its one box (the folder is in use) and end with status 3 once the box is
    dismissed. A main window instead fails the check. box=False: a copy on the
    running copy's own folder, which brings that window forward and ends with
    no window of its own."""
    before = set(s.windows())

    def as_user():
        if user is not None:
            os.setgid(user.pw_gid)
            os.setgroups([])
            os.setuid(user.pw_uid)
    out = open(os.path.join(s.artifacts, "second-copy-output.txt"), "ab")
    proc = subprocess.Popen([executable], cwd=s.root, env=s.env(), stdout=out, stderr=out,
                            start_new_session=True, preexec_fn=h._child_setup(as_user))
    out.close()
    try:
        if not box:
            proc.wait(h.EXIT_TIMEOUT)
            h.check_equal([w for w in s.windows() if w not in before], [], "no window of the second copy")
            return proc.returncode
        deadline = time.time() + h.WINDOW_TIMEOUT
        wid = None
        while wid is None and time.time() < deadline and proc.poll() is None:
            fresh = [w for w in s.windows("^" + h.MAIN_TITLE + "$") if w not in before]
            wid = fresh[0] if fresh else None
            time.sleep(0.1)
        h.check(wid is not None, "the second copy showed a window (status %r)" % proc.poll())
        time.sleep(0.5)
        s.key("Return", wid=wid)
        proc.wait(h.EXIT_TIMEOUT)
        return proc.returncode
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, 9)
            proc.wait(5)


def case_linked_message_file(program_dir):
    with h.Session(program_dir, "shared_folders_linked") as s:
        shared = os.path.join(s.root, "shared")
        os.makedirs(shared)
        target = os.path.join(shared, "messages.dat")
        with open(target, "wb") as f:
            f.write(RECORD)
        stale = os.path.join(shared, ".messages.dat.99999.2.tmp")
        with open(stale, "wb") as f:
            f.write(b"what a killed save left")
        other = os.path.join(s.root, "other")
        shutil.copytree(s.dir, other, symlinks=True)
        os.symlink(target, s.path("quillmer.dat"))
        os.symlink(target, os.path.join(other, "quillmer.dat"))

        s.start()
        h.check(not os.path.exists(stale), "the temporary beside the linked file's target is removed at start")

        calendar = os.path.join(s.root, "calendar.ics")
        with open(calendar, "wb") as f:
            f.write(b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//EN\r\nBEGIN:VEVENT\r\nUID:a@e2e\r\n"
                    b"DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20310202\r\nSUMMARY:from B\r\n"
                    b"END:VEVENT\r\nEND:VCALENDAR\r\n")
        res = subprocess.run([os.path.join(other, TOOL), "import", calendar], cwd=s.root, capture_output=True,
                             timeout=60)
        h.log("import in the other folder -> %d %s" % (res.returncode, res.stderr.decode(errors="replace")))
        h.check(res.returncode != 0, "the import into a folder sharing the running copy's file is refused")
        h.check(b"Quillmere is running on this folder" in res.stderr, "the refusal says why")
        with open(target, "rb") as f:
            h.check_equal(f.read(), RECORD, "the shared file after the refused import")

        h.check_equal(second_copy(s, os.path.join(other, "quillmere")), BUSY_STATUS,
                      "the copy of the other folder ends")
        h.check(s.running(), "the first copy runs on")
        h.check_equal(s.close(), 0, "exit code")
        h.check(os.path.islink(s.path("quillmer.dat")), "the link stays a link")


def open_elsewhere_text(folder, holder):
    return ("The message file of this folder is the same file as the one of another Quillmere folder, and "
            "Quillmere is using it there right now:\n" + holder + "\nThis folder:\n" + folder +
            "\n\nUse the Quillmere window of that folder, or close it and start again. This copy ends without "
            "touching any file.")


def case_hard_linked_message_file(program_dir):
    """One quillmer.dat hard-linked into two program folders: the second start
    is refused and says which folder has the file open."""
    with h.Session(program_dir, "shared_folders_hard_link") as s:
        s.write("quillmer.dat", RECORD)
        other = os.path.join(s.root, "other")
        shutil.copytree(s.dir, other, symlinks=True)
        os.remove(os.path.join(other, "quillmer.dat"))
        os.link(s.path("quillmer.dat"), os.path.join(other, "quillmer.dat"))

        s.start()
        before = set(s.windows())
        out = open(os.path.join(s.artifacts, "second-copy-output.txt"), "ab")
        proc = subprocess.Popen([os.path.join(other, "quillmere")], cwd=s.root, env=s.env(), stdout=out,
                                stderr=out, start_new_session=True, preexec_fn=h._child_setup())
        out.close()
        try:
            box = s.wait_window("^" + h.MAIN_TITLE + "$", exclude=before)
            h.check(s.is_transient(box), "the second copy shows a box, not a main window")
            text = s.box_text(box, [open_elsewhere_text(other + "/", s.dir + "/")], plain=True)
            h.check(text is not None, "the box names the folder that has the file open (see %s)" % s.artifacts)
            s.key("Return", wid=box)
            h.check_equal(proc.wait(h.EXIT_TIMEOUT), BUSY_STATUS, "the copy of the other folder ends")
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, 9)
                proc.wait(5)
        calendar = os.path.join(s.root, "calendar.ics")
        with open(calendar, "wb") as f:
            f.write(b"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//e2e//EN\r\nBEGIN:VEVENT\r\nUID:b@e2e\r\n"
                    b"DTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:20310202\r\nSUMMARY:from B\r\n"
                    b"END:VEVENT\r\nEND:VCALENDAR\r\n")
        res = subprocess.run([os.path.join(other, TOOL), "import", calendar], cwd=s.root, capture_output=True,
                             timeout=60)
        h.check(res.returncode != 0 and (s.dir + "/").encode() in res.stderr,
                "the import into the other folder is refused naming the folder: %r" % res.stderr)
        h.check(s.running(), "the first copy runs on")
        h.check_equal(s.close(), 0, "exit code")


def case_unreadable_folder(program_dir):
    nobody = pwd.getpwnam("nobody")
    with h.Session(program_dir, "shared_folders_unreadable") as s:
        for path in (s.root, s.home, s.dir):
            os.chown(path, nobody.pw_uid, nobody.pw_gid)
        for name in os.listdir(s.dir):
            os.lchown(os.path.join(s.dir, name), nobody.pw_uid, nobody.pw_gid)
        os.chmod(s.root, 0o711)
        os.chmod(s.dir, 0o300)

        def as_nobody():
            os.setgid(nobody.pw_gid)
            os.setgroups([])
            os.setuid(nobody.pw_uid)
        s.start(limits=as_nobody)
        h.check_equal(second_copy(s, s.path("quillmere"), user=nobody, box=False), BUSY_STATUS,
                      "a second copy in a folder that cannot be read ends")
        h.check(s.running(), "the first copy runs on")
        h.check_equal(s.close(), 0, "exit code")
        os.chmod(s.dir, 0o755)


def main(program_dir):
    case_linked_message_file(program_dir)
    case_hard_linked_message_file(program_dir)
    if os.geteuid() == 0:
        case_unreadable_folder(program_dir)
    else:
        h.log("not root: the folder that cannot be read needs another user; left out")


if __name__ == "__main__":
    sys.exit(h.run(main))
