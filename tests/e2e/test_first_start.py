#!/usr/bin/env python3
"""A first start in an empty folder, closed at once with Ctrl+X: the settings file
holds every key of the save, in order, with the defaults; the message file is
empty; no backup and no log are written. A second start from that settings file,
closed through File > Exit, writes it back unchanged and copies the (empty)
message file to the backup."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

SCREEN_W, SCREEN_H = h.SCREEN


def expected_options(folder):
    return [
        ("Hints", "1"), ("Zoom Frame Rate", "0"), ("Zoom Magnification", "0"),
        ("Zoom Acceleration", "0"), ("Block Colour", "65535"), ("Crosshair Colour", "0"),
        ("Background Colour", "16776960"), ("Titles Font Name", "Arial"),
        ("Titles Font Colour", "8388736"), ("Messages Font Name", "Arial"),
        ("Messages Font Colour", "16711680"), ("Messages Font Size", "9"),
        ("Messages Font fsBold", "0"), ("Messages Font fsItalic", "0"),
        ("Messages Font fsUnderline", "0"), ("Bitmapped Background", "1"),
        ("Background Bitmap File", os.path.join(folder, "jade.bmp")),
        ("Graphics Level", "1"), ("Expiry Days", "7"),
        ("Highlight Colour", "36095"), ("Week Numbers", "0"),
    ]


def check_defaults(s, ini):
    h.check(ini.endswith(b"\r\n"), "settings file ends with CR LF: %r" % ini[-20:])
    h.check(b"\n" not in ini.replace(b"\r\n", b""), "every settings line ends with CR LF")
    sections = h.parse_ini(ini)
    h.check_equal([name for name, _ in sections], ["Window", "Options", "Top Block", "Reminders"], "sections in order")
    got = dict(sections)
    for name, keys in h.SAVE_ORDER:
        h.check_equal([k for k, _ in got[name]], keys, "keys of [%s] in order" % name)

    h.check_equal(got["Window"], [("X", str(SCREEN_W // 4)), ("Y", str(SCREEN_H // 4)),
                                  ("Size X", str(SCREEN_W // 2)), ("Size Y", str(SCREEN_H // 2)),
                                  ("State", "0")], "[Window] of a first start")
    h.check_equal(got["Options"], expected_options(s.dir), "[Options] of a first start")

    top = dict(got["Top Block"])
    cx, cy = float(top["Centre X"]), float(top["Centre Y"])
    h.check(cx == int(cx) and cy == int(cy) and cx > 100 and cy > 50,
            "the saved centre is the paint box's middle in whole pixels: %r" % top)
    h.check_equal((top["Size X"], top["Size Y"]), ("100", "100"), "default size of the top-level block")
    # The default corner is the exact middle less 50; the first paint moves it
    # to the whole-pixel centre, so an odd width or height leaves half a pixel.
    for c, p in ((cx, float(top["Pos X"])), (cy, float(top["Pos Y"]))):
        offset = p - c
        h.check(offset in (-50.0, -49.5, -50.5), "corner %r against centre %r" % (p, c))
        if offset == -49.5:
            h.check(int(c) % 2 == 0, "half-pixel corner -49.5 only for an even centre (%r, %r)" % (p, c))
        if offset == -50.5:
            h.check(int(c) % 2 == 1, "half-pixel corner -50.5 only for an odd centre (%r, %r)" % (p, c))


def main(program_dir):
    with h.Session(program_dir, "first_start") as s:
        for name in ("quillmer.ini", "quillmer.dat", "quillmer.bak", "quillmer.log"):
            h.check(not s.exists(name), "the program folder comes without %s" % name)
        s.start()
        h.check_equal(s.geometry(), (SCREEN_W // 4, SCREEN_H // 4, SCREEN_W // 2, SCREEN_H // 2),
                      "default window placement")
        s.screenshot("first-start")
        h.check(not s.exists("quillmer.ini") and not s.exists("quillmer.dat"),
                "nothing is written before the program ends")
        rc = s.close()
        h.check_equal(rc, 0, "exit code")

        ini = s.read("quillmer.ini")
        h.log(ini.decode("latin-1"))
        check_defaults(s, ini)
        h.check_equal(s.read("quillmer.dat"), b"", "message file after a run without messages")
        h.check(not s.exists("quillmer.bak"), "no backup without a message file at start")
        h.check(not s.exists("quillmer.log"), "no log without a message entry")

        # Second start, closed through File > Exit: the same settings come back and
        # go out unchanged.
        s.start()
        h.check_equal(s.read("quillmer.bak"), b"", "backup of an empty message file")
        s.key("alt+f")
        s.key("x")
        h.check_equal(s.wait_exit(), 0, "exit code of the second run")
        h.check_equal(s.read("quillmer.ini"), ini, "settings file after an unchanged second run")
        h.check_equal(s.read("quillmer.dat"), b"", "message file after the second run")
        h.check(not s.exists("quillmer.log"), "still no log")


if __name__ == "__main__":
    sys.exit(h.run(main))
