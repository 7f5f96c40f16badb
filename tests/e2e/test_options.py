#!/usr/bin/env python3
"""Option dialogs confirmed from the keyboard reach the settings file: the Zoom
Controls bars moved with the arrow keys and OK, a Cancel after moving them, and
the Expiry Days prompt with a rejected entry (its message box) and then an
accepted one, the Graphics dialog's check box and radio buttons clicked and OK.
OK at once in a fresh colour dialog gives black. The hint line can be switched
off through the Options menu."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

REJECTED = "Must be a number between 0 and 60 - please try again."


def options_of(ini):
    d = h.ini_dict(ini)
    return {k: d[("Options", k)] for s, k in d if s == "Options"}


def zoom_controls(s, moves, confirm):
    before = s.windows()
    s.key("ctrl+z")
    w = s.wait_window("^Zoom Controls", exclude=before)
    s.key(*moves, wid=w)
    s.screenshot("zoom-controls")
    s.key("Return" if confirm else "Escape", wid=w)
    s.wait_gone(w)


def expiry_prompt(s, entries):
    """Types each entry in turn into the Expiry Days prompt; returns the texts of the
    message boxes shown after each entry (None where the prompt took it)."""
    before = s.windows()
    s.key("ctrl+e")
    w = s.wait_window("^Expiry Days", exclude=before)
    shown = []
    for entry in entries:
        s.key("End", "shift+Home", "BackSpace", wid=w)
        s.focus(w)
        s.x("xdotool", "type", "--delay", "20", "--", entry)
        s.key("Return", wid=w)
        boxes = s.boxes()
        if boxes:
            shown.append(s.box_text(boxes[0], [REJECTED], plain=True))
            s.dismiss(boxes[0])
            w = s.wait_window("^Expiry Days", exclude=before)
        else:
            shown.append(None)
    s.wait_gone(w)
    return shown


def graphics_dialog(s, clicks):
    """Opens Graphics and clicks at points given in the dialog's design units
    (377 x 314 with the row of the week numbers' box, scaled to the screen),
    then closes it with OK."""
    before = s.windows()
    s.key("ctrl+g")
    w = s.wait_window("^Graphics", exclude=before)
    x, y, width, height = s.geometry(w)
    scale = width / 377.0
    for dx, dy in clicks + [(51, 296)]:   # the last one: "&OK"
        s.click(x + round(dx * scale), y + round(dy * scale))
        if dx == 51:
            break
        s.screenshot("graphics")
    s.wait_gone(w)


def main(program_dir):
    v = h.plain_options(Hints=1, Expiry_Days=7, Bitmapped_Background=1)
    with h.Session(program_dir, "options") as s:
        s.write("quillmer.ini", h.make_ini(v))
        s.start()
        # The bars start at 0; Right moves one step, Tab goes to the next bar.
        zoom_controls(s, ["Right"] * 3 + ["Tab"] + ["Right"] * 5 + ["Tab"] + ["Right"] * 9 + ["Right"], True)
        zoom_controls(s, ["Right", "Tab", "Left"], False)
        shown = expiry_prompt(s, ["61", "-1", "30"])
        h.check_equal(shown, [REJECTED, REJECTED, None], "message boxes of the Expiry Days entries")
        # A prompt cancelled after typing keeps the value.
        before = s.windows()
        s.key("ctrl+e")
        w = s.wait_window("^Expiry Days", exclude=before)
        s.key("End", "shift+Home", "4", "5", "Escape", wid=w)
        s.wait_gone(w)
        # Untick "Bitmapped Background", choose "Minimal (Displays quickest)".
        graphics_dialog(s, [(25, 35), (54, 172)])
        # The colour dialog opens on the colour it gave last, black before its
        # first use: OK at once gives black blocks.
        before = s.windows()
        s.key("ctrl+b")
        w = s.wait_window("^Select Colo", exclude=before)
        s.key("Return", wid=w)
        s.wait_gone(w)
        # Options > Hints, through the menu's access keys.
        s.key("alt+o")
        s.key("h")
        s.settle()
        h.check_equal(s.close(), 0, "exit code")
        got = options_of(s.read("quillmer.ini"))
        folder = s.dir
    h.check_equal((got["Zoom Frame Rate"], got["Zoom Magnification"], got["Zoom Acceleration"]), ("3", "5", "9"),
                  "zoom settings after OK, and unchanged by a cancelled dialog")
    h.check_equal(got["Expiry Days"], "30", "expiry days after an accepted entry")
    h.check_equal(got["Hints"], "0", "hints switched off through the menu")
    h.check_equal((got["Bitmapped Background"], got["Graphics Level"]), ("0", "0"),
                  "Graphics dialog: bitmap unticked, Minimal chosen")
    h.check_equal(got["Block Colour"], "0", "block colour after OK on a fresh colour dialog")
    h.check_equal(got["Crosshair Colour"], v[("Options", "Crosshair Colour")], "crosshair colour untouched")
    h.check_equal(got["Background Bitmap File"], os.path.join(folder, "jade.bmp"),
                  "the bitmap file stays when the bitmap is switched off")


if __name__ == "__main__":
    sys.exit(h.run(main))
