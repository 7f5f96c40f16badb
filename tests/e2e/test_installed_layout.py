#!/usr/bin/env python3
"""A copy laid out as installed (`cmake --install` into a temporary prefix:
bin/ beside share/quillmere/) keeps the user's files in the user's data
folder and never beside itself. A fresh user gets ~/.local/share/quillmere/
made 0700 at the first start, or $XDG_DATA_HOME/quillmere/ when that is set;
the default background comes from share/quillmere/ unless the user's folder
has a jade.bmp of its own; quillmere-messages works on the same folder; both
say in --help which folder that is, and a second copy finds it locked. A user folder that a per-user install
left (with its messages, mode 0755) is taken as it is. The install carries
the desktop entry, the AppStream metadata, the icons and the manual pages,
and the checkers of the desktop and of AppStream accept them. Nothing is
written under the prefix."""

import os
import shutil
import stat
import subprocess
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

APP_ID = "io.github.quillmere.Quillmere"
BLACK = (0, 0, 0)
RED = (255, 0, 0)


def tree(root):
    """Every path under root with its size and modification time."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(folder, name)
            st = os.lstat(p)
            found[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return found


def corner_pixels(s, label):
    pic = s.screenshot(label)
    x, y, w, hgt = s.geometry()
    return [pic.pixel(px, py) for px, py in
            [(x + 12, y + 40), (x + w - 12, y + 40), (x + 12, y + hgt - 70), (x + w - 12, y + hgt - 70)]]


def saved_bitmap(folder):
    with open(os.path.join(folder, "quillmer.ini"), "rb") as f:
        raw = dict(((sec, k), v) for sec, keys in h.parse_ini(f.read()) for k, v in keys)
    return raw[("Options", "Background Bitmap File")]


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def check_installed_files(prefix):
    share = os.path.join(prefix, "share")
    for path in ["bin/quillmere", "bin/quillmere-messages"]:
        h.check(os.access(os.path.join(prefix, path), os.X_OK), "installed and executable: " + path)
    for path in ["quillmere/jade.bmp", "quillmere/Quillmer.hlp", "man/man1/quillmere.1",
                 "man/man1/quillmere-messages.1", "icons/hicolor/256x256/apps/quillmere.png",
                 "icons/hicolor/16x16/apps/quillmere.png"]:
        h.check(os.path.isfile(os.path.join(share, path)), "installed: share/" + path)
    h.check_equal(sorted(os.listdir(os.path.join(share, "quillmere"))), ["Quillmer.hlp", "jade.bmp"],
                  "share/quillmere holds the data files only")
    entry = os.path.join(share, "applications", APP_ID + ".desktop")
    res = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
    h.check_equal((res.returncode, res.stdout + res.stderr), (0, ""), "desktop-file-validate of the installed entry")
    with open(entry) as f:
        text = f.read()
        h.check("\nExec=quillmere %f\n" in text, "the installed entry starts the command on the PATH")
        h.check("\nMimeType=text/calendar;\n" in text, "the installed entry opens iCalendar files")
    metainfo = os.path.join(share, "metainfo", APP_ID + ".metainfo.xml")
    res = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                         capture_output=True, text=True)
    h.log(res.stdout + res.stderr)
    h.check_equal(res.returncode, 0, "appstreamcli validate of the installed metadata")
    h.check("E:" not in res.stdout and "W:" not in res.stdout, "no error or warning from appstreamcli")


def run_tool(prefix, env, *args):
    return subprocess.run([os.path.join(prefix, "bin", "quillmere-messages")] + list(args), env=env,
                          capture_output=True, timeout=60)


def main(program_dir):
    build = os.path.dirname(os.path.abspath(program_dir))
    # The user's data folder comes from this test's own environment only.
    os.environ.pop("XDG_DATA_HOME", None)
    with h.Session(program_dir, "installed_layout", window_manager=True) as s:
        prefix = os.path.join(s.root, "prefix with blank")
        res = subprocess.run(["cmake", "--install", build, "--prefix", prefix], capture_output=True, text=True)
        h.check_equal(res.returncode, 0, "cmake --install: " + res.stderr)
        check_installed_files(prefix)
        executable = os.path.join(prefix, "bin", "quillmere")
        installed_data = os.path.join(prefix, "share", "quillmere") + "/"
        before = tree(prefix)

        # --help of both names the user's folder, and makes nothing.
        user = os.path.join(s.home, ".local", "share", "quillmere")
        s.start_x()
        env = dict(s.env(), DISPLAY="")
        for command in ("quillmere", "quillmere-messages"):
            out = subprocess.run([os.path.join(prefix, "bin", command), "--help"], env=env, capture_output=True,
                                 text=True, timeout=30).stdout
            h.check("This installed copy keeps your files in your data folder %s/\n" % user in out,
                    "%s --help names the folder: %r" % (command, out))
        h.check(not os.path.exists(os.path.join(s.home, ".local")), "--help makes no folder")

        # A fresh user: the folder is made, the user's alone, and holds every file.
        s.start(executable=executable)
        h.check_equal(mode(user), 0o700, "the user's folder is made 0700")
        h.check_equal(mode(os.path.join(s.home, ".local", "share")), 0o700, "so is the missing folder above it")
        first = corner_pixels(s, "installed-first-start")
        h.check(BLACK not in first, "the installed default background is drawn: %r" % first)
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(saved_bitmap(user).encode("latin-1"), os.fsencode(installed_data + "jade.bmp"),
                      "the saved background is the installed one")
        h.check(os.path.isfile(os.path.join(user, "quillmer.ini")), "the settings are in the user's folder")

        # A message of the user's, through the window and the command alike.
        key = h.future_day() + (-1, -1)
        v = h.plain_options()
        v.update(h.view_on_day(*h.future_day(), size=6000))
        with open(os.path.join(user, "quillmer.ini"), "wb") as f:
            f.write(h.make_ini(v))
        s.start(executable=executable)
        # The lock is on the user's folder: a second copy leaves it to this one.
        second = subprocess.run([executable], env=s.env(), capture_output=True, timeout=30)
        h.check_equal(second.returncode, 3, "a second installed copy finds the user's folder in use")
        s.type("Installed and kept")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        with open(os.path.join(user, "quillmer.dat"), "rb") as f:
            h.check_equal(f.read(), h.dat_line(key, "Installed and kept"), "the message file in the user's folder")
        res = run_tool(prefix, s.env(), "list", "--format", "tsv")
        h.check_equal((res.returncode, res.stdout), (0, ("%d\t%d\t%d\t-1\t-1\tInstalled and kept\n" % h.future_day()).encode()),
                      "quillmere-messages lists the user's folder")

        # A jade.bmp of the user's own is taken over the installed one.
        shutil.copyfile(os.path.join(user, "quillmer.ini"), os.path.join(s.root, "plain.ini"))
        os.remove(os.path.join(user, "quillmer.ini"))
        with open(os.path.join(user, "jade.bmp"), "wb") as f:
            f.write(h.bmp(8, 8, lambda x, y: RED))
        s.start(executable=executable)
        own = corner_pixels(s, "own-background")
        # The upper points: the lower ones may meet the edit line under openbox.
        h.check(own[:2] == [RED, RED], "the user's own jade.bmp is drawn: %r" % own)
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(saved_bitmap(user), os.path.join(user, "jade.bmp"), "the saved background is the user's")

        # XDG_DATA_HOME moves the folder; the command, started without a
        # window first, makes it as the window would.
        data_home = os.path.join(s.root, "data home")
        s.extra_env = {"XDG_DATA_HOME": data_home}
        res = run_tool(prefix, dict(s.env(), XDG_DATA_HOME=data_home), "list")
        h.check_equal((res.returncode, res.stdout, res.stderr), (0, b"", b""), "list on a fresh data home")
        h.check_equal(mode(os.path.join(data_home, "quillmere")), 0o700, "the command makes the folder 0700")
        s.start(executable=executable)
        h.check_equal(s.close(), 0, "exit code")
        h.check(os.path.isfile(os.path.join(data_home, "quillmere", "quillmer.ini")),
                "the settings are in $XDG_DATA_HOME/quillmere")

        # The folder a per-user install left: its messages are shown and kept,
        # and its mode is the user's business.
        s.extra_env = {}
        old_home = os.path.join(s.root, "old home")
        old = os.path.join(old_home, ".local", "share", "quillmere")
        os.makedirs(old)
        os.chmod(old, 0o755)
        with open(os.path.join(old, "quillmer.dat"), "wb") as f:
            f.write(h.dat_line(key, "from the per-user install"))
        res = run_tool(prefix, dict(s.env(), HOME=old_home), "list", "--format", "tsv")
        h.check(b"from the per-user install" in res.stdout, "the earlier folder's messages are listed: %r" % res.stdout)
        h.check_equal(mode(old), 0o755, "an existing folder keeps its mode")

        h.check_equal(tree(prefix), before, "nothing written under the prefix")


if __name__ == "__main__":
    sys.exit(h.run(main))
