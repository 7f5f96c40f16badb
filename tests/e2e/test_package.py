#!/usr/bin/env python3
"""The Debian package from a clean clone of the repository, end to end:
scripts/package builds it (and lintian finds no error), dpkg installs it,
/usr/bin/quillmere started by a fresh user under openbox keeps a message in
$XDG_DATA_HOME/quillmere/quillmer.dat, quillmere-messages lists it, the
program writes nothing under /usr, and dpkg -r leaves the user's files.

It builds the whole package and installs it on this machine, so it needs
root (or sudo without a password) and a machine where Quillmere is not
installed as a package already; it runs only when asked
(-DQUILLMERE_PACKAGE_TEST=ON, then ctest -L package). The clone holds
what is committed, not what is only in the working tree."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PACKAGE = "quillmere"
TEXT = "From the package"


def as_root(args):
    return args if os.geteuid() == 0 else ["sudo", "-n"] + args


def package_installed():
    res = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE], capture_output=True, text=True)
    return res.returncode == 0 and "install ok installed" in res.stdout


def run_logged(args, what, **kw):
    res = subprocess.run(args, capture_output=True, text=True, **kw)
    h.log(res.stdout[-6000:] + res.stderr[-3000:])
    h.check_equal(res.returncode, 0, what)
    return res


def written_under_usr(stamp):
    """What changed under /usr after stamp and is ours: other programs may
    install packages on this machine meanwhile, so only the package's
    folders and files of the program's names count."""
    res = subprocess.run(["find", "/usr", "-xdev", "-newer", stamp], capture_output=True, text=True)
    ours = ("/usr/share/quillmere", "/usr/bin/quillmere")
    return [p for p in res.stdout.splitlines()
            if p.startswith(ours) or "quillmer" in os.path.basename(p).lower()]


def main(program_dir):
    if os.geteuid() != 0 and subprocess.run(["sudo", "-n", "true"], capture_output=True).returncode != 0:
        raise h.TestFailure("installing the package needs root or sudo without a password")
    h.check(not package_installed(), "quillmere is not installed as a package before the test")
    os.environ.pop("XDG_DATA_HOME", None)
    work = tempfile.mkdtemp(prefix="quill-package-")
    try:
        clone = os.path.join(work, "clone")
        out = os.path.join(work, "out")
        run_logged(["git", "clone", "--quiet", SOURCE, clone], "git clone of the repository")
        started = time.time()
        build = run_logged([os.path.join(clone, "scripts", "package"), "--out", out],
                           "scripts/package", timeout=3000)
        h.log("the package was built in %.0f s" % (time.time() - started))
        h.check("E: " not in build.stdout, "lintian finds no error")
        debs = glob.glob(os.path.join(out, PACKAGE + "_*.deb"))
        h.check_equal(len(debs), 1, "one package in the output folder: %r" % os.listdir(out))
        status = subprocess.run(["git", "-C", clone, "status", "--porcelain", "--ignored"], capture_output=True,
                                text=True).stdout
        h.check_equal(status, "", "the package build leaves the source tree as it was")

        run_logged(as_root(["dpkg", "-i", debs[0]]), "dpkg -i")
        for path in ["/usr/bin/quillmere", "/usr/bin/quillmere-messages", "/usr/share/quillmere/jade.bmp",
                     "/usr/share/quillmere/Quillmer.hlp", "/usr/share/applications/io.github.quillmere.Quillmere.desktop",
                     "/usr/share/metainfo/io.github.quillmere.Quillmere.metainfo.xml",
                     "/usr/share/icons/hicolor/256x256/apps/quillmere.png", "/usr/share/man/man1/quillmere.1.gz",
                     "/usr/share/man/man1/quillmere-messages.1.gz"]:
            h.check(os.path.exists(path), "installed: " + path)
        stamp = os.path.join(work, "installed-stamp")
        open(stamp, "w").close()
        time.sleep(1.1)   # modification times of the same second would not count as newer

        with h.Session(program_dir, "package", window_manager=True) as s:
            data_home = os.path.join(s.home, "data")
            s.extra_env = {"XDG_DATA_HOME": data_home}
            folder = os.path.join(data_home, "quillmere")
            # A fresh user: the first start makes the folder and the settings.
            s.start(executable="/usr/bin/quillmere")
            h.check_equal(s.close(), 0, "exit code of the first start")
            h.check_equal(os.stat(folder).st_mode & 0o777, 0o700, "the user's folder is made 0700")
            # The next start opens on a day of next year, where a message may go.
            v = h.plain_options()
            v.update(h.view_on_day(*h.future_day(), size=6000))
            with open(os.path.join(folder, "quillmer.ini"), "wb") as f:
                f.write(h.make_ini(v))
            s.start(executable="/usr/bin/quillmere")
            s.type(TEXT)
            s.key("Return")
            h.check_equal(s.close(), 0, "exit code after the entry")
            key = h.future_day() + (-1, -1)
            with open(os.path.join(folder, "quillmer.dat"), "rb") as f:
                h.check_equal(f.read(), h.dat_line(key, TEXT), "the message in $XDG_DATA_HOME/quillmere/quillmer.dat")
            env = dict(s.env(), XDG_DATA_HOME=data_home)
            listed = subprocess.run(["/usr/bin/quillmere-messages", "list", "--format", "tsv"], env=env,
                                    capture_output=True, text=True, timeout=60)
            h.check_equal((listed.returncode, listed.stdout),
                          (0, "%d\t%d\t%d\t-1\t-1\t%s\n" % (h.future_day() + (TEXT,))),
                          "quillmere-messages list sees the message")
            h.check_equal(written_under_usr(stamp), [], "nothing written under /usr")

            kept = sorted(os.listdir(folder))
            run_logged(as_root(["dpkg", "-r", PACKAGE]), "dpkg -r")
            h.check(not os.path.exists("/usr/bin/quillmere"), "the program is removed")
            h.check(not os.path.exists("/usr/share/quillmere"), "its data folder is removed")
            h.check_equal(sorted(os.listdir(folder)), kept, "dpkg -r leaves the user's files")
            with open(os.path.join(folder, "quillmer.dat"), "rb") as f:
                h.check_equal(f.read(), h.dat_line(key, TEXT), "the message file after dpkg -r")
    finally:
        if package_installed():
            subprocess.run(as_root(["dpkg", "-r", PACKAGE]), capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(h.run(main))
