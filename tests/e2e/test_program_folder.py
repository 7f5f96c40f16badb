#!/usr/bin/env python3
"""The program finds its files beside its executable wherever that lies: in a
folder whose name has blanks and a letter beyond ASCII, started from another
current folder. Every file it writes lands there, the default background bitmap
is found and drawn, and the path saved for it names the real file. Once the
folder has moved, the stale path of the default bitmap gives way to the
folder's own jade.bmp."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

FOLDER = "Quill Pr\u00f6gram (copy)"
BLACK = (0, 0, 0)


def background_painted(s, label):
    """The calendar's background at a few points near the paint box's corners:
    an unpainted (missing bitmap) area stays black on this X server."""
    pic = s.screenshot(label)
    x, y, w, hgt = s.geometry()
    points = [(x + 12, y + 40), (x + w - 12, y + 40), (x + 12, y + hgt - 70), (x + w - 12, y + hgt - 70)]
    return [pic.pixel(px, py) for px, py in points]


def main(program_dir):
    with h.Session(program_dir, "program_folder", folder=FOLDER) as s:
        h.check(s.exists("jade.bmp"), "the program folder holds the default bitmap")
        s.start()
        first = background_painted(s, "first-start")
        h.check(BLACK not in first, "the default bitmap is drawn behind the calendar: %r" % first)
        h.check_equal(s.close(), 0, "exit code")
        ini = h.ini_dict(s.read("quillmer.ini"))
        raw = dict(((sec, k), v) for sec, keys in h.parse_ini(s.read("quillmer.ini")) for k, v in keys)
        saved = raw[("Options", "Background Bitmap File")].encode("latin-1")
        h.check_equal(saved, os.fsencode(s.path("jade.bmp")), "the saved bitmap path, as the file system spells it")
        h.check(os.path.exists(saved), "the saved bitmap path names the file")
        for name in ("quillmer.ini", "quillmer.dat", "quillmer.bak", "quillmer.log"):
            h.check(not os.path.exists(os.path.join(s.root, name)), "nothing written in the current folder: %s" % name)
        h.check_equal(ini[("Options", "Bitmapped Background")], "1", "bitmapped background by default")

        s.start()
        again = background_painted(s, "second-start")
        h.check(BLACK not in again, "the saved bitmap path is found at the next start: %r" % again)
        h.check(s.exists("quillmer.bak"), "the backup lies in the program folder")
        h.check_equal(s.close(), 0, "exit code")

        # The folder moved: the stored path of the default bitmap is stale, and
        # the folder's own jade.bmp is drawn and saved instead.
        moved = os.path.join(s.root, "Moved Quill")
        os.rename(s.dir, moved)
        s.dir = moved
        s.start()
        after_move = background_painted(s, "moved-folder")
        h.check_equal(after_move, again, "the jade background after the folder moved")
        h.check_equal(s.close(), 0, "exit code")
        raw = dict(((sec, k), v) for sec, keys in h.parse_ini(s.read("quillmer.ini")) for k, v in keys)
        h.check_equal(raw[("Options", "Background Bitmap File")].encode("latin-1"), os.fsencode(s.path("jade.bmp")),
                      "the saved bitmap path names the moved folder's file")


if __name__ == "__main__":
    sys.exit(h.run(main))
