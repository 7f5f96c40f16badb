#!/usr/bin/env python3
"""The manual pages against the programs' own --help: every subcommand that
quillmere-messages --help lists has its entry in quillmere-messages.1, and
every option that a command's --help shows is named in that command's entry
(or, for the options of the whole program, in OPTIONS); every option of
quillmere --help is in quillmere.1. The man sources are read with their font
changes taken out and "\\-" read as "-".

    test_man_pages.py PROGRAM_DIR ASSETS_DIR"""

import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[a-z][a-z-]*)")


def help_text(program, *args):
    res = subprocess.run([program, *args, "--help"], capture_output=True, text=True, timeout=30,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    if res.returncode != 0:
        raise SystemExit("%s %s --help ended with %d: %s" % (program, " ".join(args), res.returncode, res.stderr))
    return res.stdout


def plain_man(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"\\f[BIRP]", "", text)
    return text.replace("\\-", "-").replace("\\(em", "-")


def sections(man):
    """The man source as {section name: its text}, and the entries (.TP
    paragraphs) of COMMANDS as {command word: its text}."""
    parts = {}
    for m in re.finditer(r"^\.SH (.+)\n((?:(?!^\.SH ).*\n?)*)", man, re.M):
        parts[m.group(1).strip().strip('"')] = m.group(2)
    entries = {}
    for entry in re.split(r"^\.TP\n", parts.get("COMMANDS", ""), flags=re.M)[1:]:
        words = entry.split()
        if words:
            # A command with several entries (its subcommands) is read as one.
            entries[words[0]] = entries.get(words[0], "") + entry
    return parts, entries


def usage_options(text):
    """The options a --help text's usage lines name (before the first blank line)."""
    usage = text.split("\n\n", 1)[0]
    return set(OPTION.findall(usage))


def listed_commands(text):
    m = re.search(r"^Commands:\n((?:  .*\n)+)", text, re.M)
    if not m:
        raise SystemExit("quillmere-messages --help lists no commands:\n" + text)
    return [line.split()[0] for line in m.group(1).splitlines() if re.match(r"  \S", line)]


def check_messages(program_dir, assets, problems):
    program = os.path.join(program_dir, "quillmere-messages")
    top = help_text(program)
    parts, entries = sections(plain_man(os.path.join(assets, "quillmere-messages.1")))
    whole = usage_options(top)   # the whole program's: --folder
    for name in whole | {"--help", "--version"}:
        if name not in parts.get("OPTIONS", ""):
            problems.append("quillmere-messages.1 OPTIONS lacks %s" % name)
    commands = listed_commands(top)
    if not commands:
        problems.append("quillmere-messages --help lists no commands")
    for command in commands:
        entry = entries.get(command)
        if entry is None:
            problems.append("quillmere-messages.1 has no entry for the command %s" % command)
            continue
        for option in sorted(usage_options(help_text(program, command)) - whole - {"--help"}):
            if not re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), entry):
                problems.append("quillmere-messages.1: the entry of %s lacks %s" % (command, option))


def check_window(program_dir, assets, problems):
    text = help_text(os.path.join(program_dir, "quillmere"))
    man = plain_man(os.path.join(assets, "quillmere.1"))
    options = sections(man)[0].get("OPTIONS", "")
    for line in text.splitlines():
        m = re.match(r"  (--?[a-z][a-z-]*)", line)
        if m and m.group(1) not in options:
            problems.append("quillmere.1 OPTIONS lacks %s" % m.group(1))
    for option in usage_options(text):
        if option not in options:
            problems.append("quillmere.1 OPTIONS lacks %s" % option)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program_dir, assets = sys.argv[1:3]
    problems = []
    check_messages(program_dir, assets, problems)
    check_window(program_dir, assets, problems)
    for p in problems:
        print("FAILED:", p)
    if problems:
        return 1
    print("PASSED")
    return 0


if __name__ == "__main__":
    sys.exit(main())
