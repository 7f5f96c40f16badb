#!/usr/bin/env python3
"""The layering of src/ as a fact: which folder may include which.

Reads every source file under src/, takes its quoted includes ("folder/x.h")
and its Qt includes, and fails when one crosses the table below: an engine
folder that includes the window, the widgets or Qt Widgets, the command and
the window including each other, or any include going up the layers.

    check_includes.py SRC_DIR QT_WIDGETS_INCLUDE_DIR [--self-test]

With --self-test it first plants, in a copy of the tree, includes that must
be refused and checks that each is.
"""
import os
import re
import shutil
import sys
import tempfile

# Each layer and the layers it may include besides itself, from the bottom
# up; an include of a layer not listed is refused. A layer is a folder of
# src/, except that calendar/ holds two: the block model, which the
# navigation and the messages build on, and the display pass above them.
ALLOWED = {
    "platform": set(),
    "canvas": {"platform"},
    "calendar_model": {"platform"},
    "settings": {"platform", "canvas"},
    "messages": {"platform", "calendar_model"},
    "ical": {"platform", "calendar_model", "messages"},
    "series": {"platform", "calendar_model", "messages", "ical"},
    "navigation": {"platform", "calendar_model", "settings"},
    "calendars": {"platform", "calendar_model", "messages", "ical", "settings"},
    "calendar": {"platform", "canvas", "calendar_model", "settings", "messages", "navigation", "calendars"},
    "reminders": {"platform", "calendar_model", "messages", "settings"},
    # sync carries the repeating messages as recurring events: series sits
    # below it, as ical does, and never includes sync.
    "sync": {"platform", "calendar_model", "messages", "ical", "series"},
    "session": {"platform", "canvas", "calendar_model", "calendar", "messages", "settings", "navigation",
                "reminders", "sync", "ical", "calendars"},
    "widgets": {"platform", "canvas", "calendar_model", "settings"},
    "app": {"platform", "canvas", "calendar_model", "calendar", "messages", "settings", "navigation",
            "reminders", "sync", "ical", "calendars", "series", "session", "widgets"},
    "tool": {"platform", "calendar_model", "messages", "settings", "reminders", "sync", "ical", "calendars", "series",
             "session"},
}

# The units of calendar/ that make up its block model.
CALENDAR_MODEL = {"block_key", "level", "block_time", "block_geometry", "block_place", "titles", "centre_view"}

# The folders whose code may use Qt Widgets, and the dialog units that live in
# engine folders by name but build into a widget-side library of their own:
# they may include widgets/ and Qt Widgets, and no engine file includes them.
WIDGET_FOLDERS = {"widgets", "app"}
DIALOG_UNITS = {"navigation/Zoom", "settings/Graphix", "settings/About"}


def layer_of(relative):
    """'calendar/titles.h' -> 'calendar_model'; 'sync/merge.cpp' -> 'sync'."""
    folder, _, name = relative.partition("/")
    if folder == "calendar" and os.path.splitext(name)[0] in CALENDAR_MODEL:
        return "calendar_model"
    return folder


QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def widget_headers(qt_widgets_dir):
    """The names under which Qt Widgets' headers can be included."""
    names = set()
    for entry in os.listdir(qt_widgets_dir):
        names.add(entry)
        names.add("QtWidgets/" + entry)
    names.add("QtWidgets")
    return names


def unit_of(relative):
    """'settings/Graphix.cpp' -> 'settings/Graphix'."""
    return os.path.splitext(relative)[0]


def faults_in(src_dir, qt_widgets):
    faults = []
    for folder in sorted(os.listdir(src_dir)):
        path = os.path.join(src_dir, folder)
        if not os.path.isdir(path):
            continue
        if folder not in ALLOWED:
            faults.append("%s/: a folder the layering table does not know" % folder)
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                full = os.path.join(root, name)
                relative = os.path.relpath(full, src_dir)
                faults.extend(faults_of_file(relative, full, folder, qt_widgets))
    return faults


def faults_of_file(relative, full, folder, qt_widgets):
    with open(full, encoding="utf-8", errors="replace") as f:
        text = f.read()
    layer = layer_of(relative)
    widget_side = folder in WIDGET_FOLDERS or unit_of(relative) in DIALOG_UNITS
    allowed = ALLOWED[layer] | ({"widgets"} if widget_side else set())
    faults = []
    for included in QUOTED.findall(text):
        target = layer_of(included) if "/" in included else layer
        if unit_of(included) in DIALOG_UNITS and not widget_side:
            faults.append('%s includes the dialog "%s"' % (relative, included))
        elif target != layer and target not in allowed:
            faults.append('%s includes "%s": %s may not include %s' % (relative, included, layer, target))
    if not widget_side:
        for included in ANGLED.findall(text):
            if included in qt_widgets:
                faults.append("%s includes <%s>: Qt Widgets outside the widget side" % (relative, included))
    return faults


# Includes that must each be refused, planted one at a time into a copy.
PLANTED = [
    ("messages/mess_list.cpp", '#include "widgets/dialogs.h"'),
    ("messages/mess_list.cpp", "#include <QWidget>"),
    ("messages/mess_list.cpp", "#include <QtWidgets/QMessageBox>"),
    ("calendar/block_time.cpp", '#include "navigation/block_mover.h"'),
    ("sync/merge.cpp", '#include "tool/commands.h"'),
    ("tool/commands.cpp", '#include "app/Main.h"'),
    ("settings/settings.cpp", '#include "settings/Graphix.h"'),
    ("platform/error.cpp", '#include "canvas/canvas.h"'),
    ("calendar/titles.cpp", '#include "calendar/paint.h"'),
    ("navigation/block_mover.cpp", '#include "calendar/blocks.h"'),
    ("ical/ical_parse.cpp", '#include "session/typed_text.h"'),
    ("calendars/calendar_set.cpp", '#include "calendar/blocks.h"'),
    ("calendars/calendar_copy.cpp", '#include "sync/merge.h"'),
    ("ical/ical_import.cpp", '#include "calendars/calendar_set.h"'),
]


def self_test(src_dir, qt_widgets):
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "src")
        shutil.copytree(src_dir, copy)
        for relative, line in PLANTED:
            target = os.path.join(copy, relative)
            if not os.path.exists(target):
                failures.append("self-test: %s is gone; choose another file to plant in" % relative)
                continue
            with open(target, encoding="utf-8") as f:
                original = f.read()
            with open(target, "w", encoding="utf-8") as f:
                f.write(line + "\n" + original)
            if not faults_in(copy, qt_widgets):
                failures.append("self-test: %s in %s was not refused" % (line, relative))
            with open(target, "w", encoding="utf-8") as f:
                f.write(original)
    return failures


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    src_dir, qt_dir = argv[1], argv[2]
    qt_widgets = widget_headers(qt_dir)
    problems = []
    if "--self-test" in argv:
        problems += self_test(src_dir, qt_widgets)
    problems += faults_in(src_dir, qt_widgets)
    for p in problems:
        print(p)
    if problems:
        print("%d include(s) cross the layering" % len(problems))
        return 1
    print("the includes of %s keep to the layering" % src_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
