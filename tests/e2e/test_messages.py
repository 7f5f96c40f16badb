#!/usr/bin/env python3
"""Message entry end to end, on a day of next year placed at the middle by the
saved view: typing a text and Enter stores it in the message file and the log;
the next start copies the message file to the backup byte for byte and shows
the message again; Enter on an emptied line deletes every record of the block;
8-bit texts go through unchanged."""

import os
import sys

sys.dont_write_bytecode = True   # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness as h

BLUE = (0, 0, 255)  # default messages font colour


def bluish(p):
    return p[2] >= 160 and p[0] <= 110 and p[1] <= 110


def message_pixels(s, label):
    """Pixels of the messages font colour in the day block at the middle."""
    found = s.locate_calendar(label)
    pic = found["picture"]
    cx, cy = found["centre"]
    n = 0
    # A day block at the size of the day level is about 65 x 47 pixels.
    for y in range(cy - 22, cy + 22):
        for x in range(cx - 30, cx + 30):
            if bluish(pic.pixel(x, y)):
                n += 1
    return n


def settings_on_future_day(size=6000):
    v = h.plain_options()
    yr, mth, day = h.future_day()
    v.update(h.view_on_day(yr, mth, day, size))
    return h.make_ini(v), (yr, mth, day, -1, -1)


def case_enter_and_reload(program_dir):
    ini, key = settings_on_future_day()
    text = "Dentist at ten, room 4"
    with h.Session(program_dir, "messages_enter") as s:
        s.write("quillmer.ini", ini)
        s.start()
        s.key("ctrl+d")
        s.settle()
        h.check_equal(message_pixels(s, "before-entry"), 0, "message-coloured pixels before any entry")
        s.type(text)
        s.key("Return")
        s.settle()
        h.check(message_pixels(s, "after-entry") > 0, "the new message is drawn in the centre day")
        h.check_equal(s.read("quillmer.log").count(b"\r\n"), 1, "the log is written at Enter, not at the end")
        h.check_equal(s.close(), 0, "exit code")

        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text), "message file after one entry")
        h.check_log_lines(s.read("quillmer.log"), [(key, text)])
        h.check(not s.exists("quillmer.bak"), "no backup: there was no message file at start")
        top = h.top_block(s.read("quillmer.ini"))
        h.check_equal((top["Size X"], top["Size Y"]), (4800.0, 4800.0), "size after Ctrl+D")

        dat = s.read("quillmer.dat")
        s.start()
        h.check_equal(s.read("quillmer.bak"), dat, "backup: a byte copy of the message file")
        h.check(message_pixels(s, "after-restart") > 0, "the stored message is drawn after a restart")
        # The edit line shows the stored text again: Enter stores it a second time.
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code of the second run")
        h.check_equal(s.read("quillmer.dat"), h.dat_line(key, text) * 2, "the same text entered twice")
        h.check_log_lines(s.read("quillmer.log"), [(key, text), (key, text)])
        h.check_equal(s.read("quillmer.bak"), dat, "the backup is written at start only")


def case_delete(program_dir):
    ini, key = settings_on_future_day()
    yr, mth, day = key[:3]
    other = (yr, mth, day + 1, -1, -1)
    inner = (yr, mth, day, 10, -1)
    seed = (h.dat_line(other, "  two blanks in front")
            + h.dat_line(key, "first")
            + h.dat_line(inner, "an hour inside")
            + h.dat_line(key, "second")
            + h.dat_line(key, "third"))
    earlier_log = b"  an earlier run's line\r\n"
    with h.Session(program_dir, "messages_delete") as s:
        s.write("quillmer.ini", ini)
        s.write("quillmer.dat", seed)
        s.write("quillmer.log", earlier_log)
        s.start()
        h.check_equal(s.read("quillmer.bak"), seed, "backup of the seeded message file")
        h.check(message_pixels(s, "seeded") > 0, "the newest of the day's messages is drawn")
        # Empty the edit line (it holds "third") without Ctrl+A, which opens
        # About, or Shift+Home, which also brings today to the middle.
        s.key("End", *["BackSpace"] * len("third"))
        s.key("Return")
        s.settle()
        h.check_equal(message_pixels(s, "deleted"), 0, "no message drawn after the deletion")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"),
                      h.dat_line(other, "  two blanks in front") + h.dat_line(inner, "an hour inside"),
                      "message file after deleting the day's records")
        data = s.read("quillmer.log")
        h.check(data.startswith(earlier_log), "the log keeps the earlier lines in front")
        rest = data[len(earlier_log):]
        h.check_log_lines(rest, [(key, "")])
        h.check(rest.endswith(b"  \r\n"), "a deletion line ends with two spaces: %r" % rest)


def case_eight_bit_text(program_dir):
    """Texts are 8-bit bytes that go through unchanged: a stored text with bytes
    above 127 comes back into the edit line and is stored and logged again, byte
    for byte."""
    ini, key = settings_on_future_day()
    text = "Caf\xe9 cr\xe8me at 20\xb0, \xbd price"
    line = h.dat_line(key, text)
    with h.Session(program_dir, "messages_eight_bit") as s:
        s.write("quillmer.ini", ini)
        s.write("quillmer.dat", line)
        s.start()
        h.check_equal(s.read("quillmer.bak"), line, "backup of an 8-bit text")
        s.key("Return")
        h.check_equal(s.close(), 0, "exit code")
        h.check_equal(s.read("quillmer.dat"), line * 2, "the 8-bit text stored again unchanged")
        h.check_log_lines(s.read("quillmer.log"), [(key, text)])


def main(program_dir):
    case_enter_and_reload(program_dir)
    case_delete(program_dir)
    case_eight_bit_text(program_dir)


if __name__ == "__main__":
    sys.exit(h.run(main))
