#!/usr/bin/env python3
"""The command line, under openbox: --help and --version print and end with
status 0 and open no window (also with no display at all, and after Qt's own
options); an unknown option or an argument is told on standard error with
status 2, no window; Qt's own options (-reverse, -platform xcb, -style) still
start the program; quillmere-messages --version too."""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h


def run(s, args, env=None):
    before = set(s.windows())
    proc = subprocess.Popen([s.path("quillmere")] + args, cwd=s.root, env=env or s.env(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            start_new_session=True, preexec_fn=h._child_setup())
    out, err = proc.communicate(timeout=h.EXIT_TIMEOUT)
    time.sleep(0.3)
    new = [w for w in s.windows() if w not in before]
    h.check_equal(new, [], "no window for quillmere %s" % " ".join(args))
    return proc.returncode, out, err


def main(program_dir):
    with h.Session(program_dir, "command_line", window_manager=True) as s:
        s.start_x()
        files = sorted(os.listdir(s.dir))
        no_display = {k: v for k, v in s.env().items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        for args, env in [(["--version"], None), (["--version"], no_display),
                          (["-reverse", "-platform", "xcb", "--version"], None)]:
            h.check_equal(run(s, args, env), (0, "quillmere 1.00\n", ""), "quillmere %s" % " ".join(args))
        for args in (["--help"], ["-h"], ["-style", "Fusion", "--help"]):
            status, out, err = run(s, args, no_display)
            h.check_equal((status, err), (0, ""), "quillmere %s" % " ".join(args))
            h.check(out.startswith("Usage: quillmere") and "--version" in out and "-platform" in out,
                    "the help names the options: %r" % out)

        for args, fault in [(["--bogus"], "unknown option --bogus"), (["-reverse", "--bogus"], "unknown option --bogus"),
                            (["notes.txt"], "takes no argument but one .ics file, was given notes.txt")]:
            h.check_equal(run(s, args), (2, "", "quillmere: %s\nTry 'quillmere --help'.\n" % fault),
                          "quillmere %s" % " ".join(args))
        h.check_equal(sorted(os.listdir(s.dir)), files, "no file written by a start that only printed")

        res = subprocess.run([s.path("quillmere-messages"), "--version"], env=no_display, capture_output=True,
                             text=True, timeout=30)
        h.check_equal((res.returncode, res.stdout, res.stderr), (0, "quillmere-messages 1.00\n", ""),
                      "quillmere-messages --version")

        # Qt's own options start the program as usual.
        wrapper = os.path.join(s.root, "with-qt-options")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec "%s" -reverse -platform xcb -style Fusion\n' % s.path("quillmere"))
        os.chmod(wrapper, 0o755)
        s.start(executable=wrapper)
        s.screenshot("reversed")
        h.check_equal(s.close(), 0, "exit code after Qt's options")


if __name__ == "__main__":
    sys.exit(h.run(main))
