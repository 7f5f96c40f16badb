#!/usr/bin/env python3
"""A hand-edited settings file through a run: values in the other number forms
are read and written back in decimal, words that are no numbers fall back to the
defaults, keys and sections the program does not know keep their lines, every
known key is written in its own line's place, and the missing ones are added at
the end of their sections in the order of the save."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

INPUT = [
    "[Window]", "X=60", "Y=50", "Size X=600", "Size Y=450",
    "[Options]", "Mystery=42", "Block Colour=0x00FF00", "Crosshair Colour=$FF", "Background Colour=green",
    "Hints=2", "Messages Font fsBold=7", "Expiry Days=abc", "Titles Font Name=", "Zoom Frame Rate=4",
    "[Top Block]", "Size X=900", "Size Y=700",
    "[Extra]", "Anything=kept as it is",
]


def expected(folder, top):
    return [
        "[Window]", "X=60", "Y=50", "Size X=600", "Size Y=450", "State=0",
        "[Options]", "Mystery=42", "Block Colour=65280", "Crosshair Colour=255", "Background Colour=16776960",
        "Hints=1", "Messages Font fsBold=1", "Expiry Days=7", "Titles Font Name=", "Zoom Frame Rate=4",
        "Zoom Magnification=0", "Zoom Acceleration=0", "Titles Font Colour=8388736", "Messages Font Name=Arial",
        "Messages Font Colour=16711680", "Messages Font Size=9", "Messages Font fsItalic=0",
        "Messages Font fsUnderline=0", "Bitmapped Background=1",
        "Background Bitmap File=" + os.path.join(folder, "jade.bmp"), "Graphics Level=1",
        "Highlight Colour=36095", "Week Numbers=0",
        "[Top Block]", "Size X=900", "Size Y=700",
        "Centre X=" + top["Centre X"], "Centre Y=" + top["Centre Y"],
        "Pos X=" + top["Pos X"], "Pos Y=" + top["Pos Y"],
        "[Extra]", "Anything=kept as it is",
        "[Reminders]", "On=1", "Minutes Before=10",
    ]


def case_garbage(program_dir):
    """A settings file of bytes that form no line of a settings file: the program
    starts with the defaults and ends normally."""
    garbage = bytes(b for b in range(256) if b not in b"[]=\r\n") * 3
    with h.Session(program_dir, "settings_file_garbage") as s:
        s.write("quillmer.ini", garbage)
        s.start()
        h.check_equal(s.geometry(), (h.SCREEN[0] // 4, h.SCREEN[1] // 4, h.SCREEN[0] // 2, h.SCREEN[1] // 2),
                      "default window placement")
        h.check_equal(s.close(), 0, "exit code")
        out = s.read("quillmer.ini")
    h.check(out.startswith(garbage), "the bytes the program cannot read are left in front")
    d = h.ini_dict(out[len(garbage):])
    for (section, key), want in ((("Options", "Block Colour"), "65535"), (("Options", "Expiry Days"), "7"),
                                 (("Top Block", "Size X"), "100"), (("Options", "Hints"), "1")):
        h.check_equal(d.get((section, key)), want, "default %s/%s after a garbage file" % (section, key))


def main(program_dir):
    case_garbage(program_dir)
    with h.Session(program_dir, "settings_file") as s:
        s.write("quillmer.ini", "\r\n".join(INPUT) + "\r\n")
        s.start()
        h.check_equal(s.geometry(), (60, 50, 600, 450), "window placed from the file")
        h.check_equal(s.close(), 0, "exit code")
        out = s.read("quillmer.ini")
        folder = s.dir
    lines = out.decode("latin-1").split("\r\n")
    h.check_equal(lines[-1], "", "the file ends with CR LF")
    lines = lines[:-1]
    top = {k: v for k, v in (l.split("=", 1) for l in lines[lines.index("[Top Block]") + 1:] if "=" in l)}
    h.check_equal(lines, expected(folder, top), "settings file after a run")
    for c, p in (("Centre X", "Pos X"), ("Centre Y", "Pos Y")):
        offset = float(top[p]) - float(top[c])
        h.check(offset in (-50.0, -49.5, -50.5), "missing %s defaults to %s less 50: %r" % (p, c, top))


if __name__ == "__main__":
    sys.exit(h.run(main))
