#!/usr/bin/env python3
"""The per-user install (scripts/install) from the build folder into a home
folder of its own: the program folder in ~/.local/share/quillmere, a launcher
that is a symbolic link to the executable there, a desktop entry that the
desktop's checker accepts and the program's icon in the icon theme's sizes.
The program started through the launcher keeps its files in the installed
folder and its window's class is the one the entry names; the companion
command is on the PATH beside it; both have manual pages that groff reads
without a warning. An upgrade replaces the program's files and leaves the user's alone;
an install never replaces a launcher that is not its own; --uninstall removes
what the install put in place and keeps the user's files. The desktop entry
is named as the package's; one left under its earlier name quillmere.desktop
goes at the upgrade and at the uninstall."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "install")
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
PROGRAM_FILES = ["quillmere", "quillmere-messages", "jade.bmp", "Quillmer.hlp"]
COMMANDS = ["quillmere", "quillmere-messages"]
MAN_PAGES = ["quillmere.1", "quillmere-messages.1"]
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
USER_FILES = {
    "quillmer.ini": b"[Window]\r\nX=40\r\n",
    "quillmer.dat": h.dat_line((2999, 6, 15, -1, -1), "kept through upgrades"),
    "quillmer.bak": b"",
    "quillmer.log": b"  an old line\r\n",
    "my-picture.bmp": h.bmp(2, 2, lambda x, y: (10, 20, 30)),
}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    h.check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(program_dir):
    build = os.path.dirname(os.path.abspath(program_dir))
    root = tempfile.mkdtemp(prefix="quill-install-")
    try:
        # A home folder whose name a shell or the desktop entry's Exec key would
        # take apart if it were not quoted.
        home = os.path.join(root, "my home $HOME 'q' 100%")
        os.makedirs(home)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = home

        def install(*args, expect=0):
            res = subprocess.run([SCRIPT] + list(args), env=env, capture_output=True, text=True, timeout=120)
            h.log(res.stdout + res.stderr)
            h.check_equal(res.returncode, expect, "exit status of scripts/install %s" % " ".join(args))
            return res

        share = os.path.join(home, ".local", "share")
        folder = os.path.join(share, "quillmere")
        bin_dir = os.path.join(home, ".local", "bin")
        launcher = os.path.join(bin_dir, "quillmere")
        links = [os.path.join(bin_dir, name) for name in COMMANDS]
        pages = [os.path.join(share, "man", "man1", name) for name in MAN_PAGES]
        entry = os.path.join(share, "applications", "io.github.quillmere.Quillmere.desktop")
        manifest = os.path.join(folder, ".quillmere-installed")

        def as_earlier_install():
            """The entry as an install before its renaming left it, named in the manifest."""
            old = os.path.join(share, "applications", "quillmere.desktop")
            shutil.copyfile(entry, old)
            with open(manifest, "a") as f:
                f.write(old + "\n")
            return old
        icons = [os.path.join(share, "icons", "hicolor", "%dx%d" % (n, n), "apps", "quillmere.png") for n in ICON_SIZES]

        install("--from", build)
        for name in PROGRAM_FILES:
            h.check_equal(read(os.path.join(folder, name)), read(os.path.join(program_dir, name)), "installed " + name)
        h.check(os.access(os.path.join(folder, "quillmere"), os.X_OK), "the executable can be run")
        h.check(os.access(folder, os.W_OK), "the program folder stays writable")
        for name, link in zip(COMMANDS, links):
            h.check(os.path.islink(link), "the launcher %s is a symbolic link" % link)
            h.check_equal(os.readlink(link), os.path.join(folder, name), "the launcher's target")
        # Both commands answer --version through their launchers, with no display.
        quiet = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for name, link in zip(COMMANDS, links):
            res = subprocess.run([link, "--version"], env=quiet, capture_output=True, text=True, timeout=30)
            h.check_equal((res.returncode, res.stdout, res.stderr), (0, name + " 1.00\n", ""), name + " --version")
        for page, path in zip(MAN_PAGES, pages):
            h.check_equal(read(path), read(os.path.join(ASSETS, page)), "installed manual page " + page)
            lint = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z", path], capture_output=True, text=True)
            h.check_equal((lint.returncode, lint.stderr), (0, ""), "groff reads %s without a warning" % page)
            shown = subprocess.run(["groff", "-man", "-Tascii", "-P", "-cbou", path], capture_output=True,
                                   text=True).stdout
            for word in ["NAME", "SYNOPSIS", "--version", "EXIT STATUS", "SEE ALSO"]:
                h.check(word in shown, "%s shows %s" % (page, word))
        for n, path in zip(ICON_SIZES, icons):
            h.check_equal(png_size(path), (n, n), "icon size of " + path)
        check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        h.check_equal((check.returncode, check.stdout + check.stderr), (0, ""), "desktop-file-validate")
        text = read(entry).decode("utf-8")
        h.check("\nIcon=quillmere\n" in text, "the entry names the icon")
        h.check("\nStartupNotify=true\n" in text, "the entry asks for startup notification")
        # Messages are for blocks still to come: no diary of what was.
        keywords = [l for l in text.splitlines() if l.startswith("Keywords=")][0]
        h.check("diary" not in keywords, "no keyword for what the program does not do: " + keywords)
        wm_class = [l for l in text.splitlines() if l.startswith("StartupWMClass=")][0].split("=", 1)[1]
        # The Exec key's value: a string value (backslashes doubled) holding one
        # quoted argument with ", `, $ and \\ escaped, and % doubled.
        exec_line = [l for l in text.splitlines() if l.startswith("Exec=")][0]
        arg = launcher.replace("\\", "\\\\").replace('"', '\\"').replace("`", "\\`").replace("$", "\\$")
        arg = ('"%s"' % arg.replace("%", "%%")).replace("\\", "\\\\")
        # %f: a file opened from the file manager is the one argument.
        h.check_equal(exec_line, "Exec=" + arg + " %f", "the Exec key")
        h.check("\nMimeType=text/calendar;\n" in text, "the entry opens iCalendar files")

        # Started through the launcher, the program finds its own folder.
        with h.Session(program_dir, "install") as s:
            s.start(executable=launcher)
            # WM_CLASS is "instance", "class": the desktop matches the class.
            classes = s.x("xprop", "-id", s.wid, "WM_CLASS").split("=", 1)[1]
            h.check_equal([c.strip().strip('"') for c in classes.split(",")][1], wm_class,
                          "the window's class is the entry's StartupWMClass")
            h.check_equal(s.close(), 0, "exit code of the installed program")
        h.check(os.path.exists(os.path.join(folder, "quillmer.ini")), "settings written in the installed folder")

        # An upgrade: the program's files come back, the user's stay byte for byte.
        for name, data in USER_FILES.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        with open(os.path.join(folder, "Quillmer.hlp"), "wb") as f:
            f.write(b"an older help file")
        old_entry = as_earlier_install()
        install("--from", build)
        h.check(not os.path.lexists(old_entry), "the upgrade removes the entry under its old name")
        h.check(os.path.exists(entry), "the upgrade keeps the entry under its new name")
        h.check_equal(read(os.path.join(folder, "Quillmer.hlp")), read(os.path.join(program_dir, "Quillmer.hlp")),
                      "the upgrade replaces the program's files")
        for name, data in USER_FILES.items():
            h.check_equal(read(os.path.join(folder, name)), data, "the upgrade keeps " + name)

        # A launcher of somebody else's is left alone, and nothing is installed.
        for link in links:
            os.remove(link)
            with open(link, "w") as f:
                f.write("#!/bin/sh\necho mine\n")
            install("--from", build, expect=1)
            h.check_equal(read(link), b"#!/bin/sh\necho mine\n", "a foreign launcher is kept: " + link)
            os.remove(link)
            install("--from", build)

        old_entry = as_earlier_install()
        install("--uninstall")
        for path in links + pages + [entry, old_entry] + icons + [os.path.join(folder, n) for n in PROGRAM_FILES]:
            h.check(not os.path.lexists(path), "removed: " + path)
        kept = sorted(n for n in os.listdir(folder))
        h.check_equal(kept, sorted(USER_FILES), "the user's files are kept by the uninstall")
        for name, data in USER_FILES.items():
            h.check_equal(read(os.path.join(folder, name)), data, "the uninstall keeps " + name)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(h.run(main))
