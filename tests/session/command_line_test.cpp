// The command line and the texts a screen reader reads: no window needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "session/accessible_texts.h"
#include "session/command_line.h"
#include "settings/version.h"

namespace {

using t_action = session::t_command_line::t_action;

// Each row is read left to right as Qt would: "-reverse" has no value, so the "--version" after it
// is a request, while "-style" takes the next argument as its value, so the "--help" after it asks
// for nothing.
TEST(CommandLine, HelpAndVersionAreFoundAmongQtOptionsButNotAsTheirValues)
{
    const struct {
        std::vector<std::string> args;
        t_action action;
    } rows[] = {
        {{}, t_action::run},
        {{"--help"}, t_action::help},
        {{"-h"}, t_action::help},
        {{"--version"}, t_action::version},
        {{"-reverse", "--version"}, t_action::version},
        {{"-platform", "offscreen", "--help"}, t_action::help},
        {{"--platform", "xcb", "--version"}, t_action::version},
        // The value of a Qt option is the option's, whatever it looks like.
        {{"-style", "--help"}, t_action::run},
        {{"-qwindowtitle", "--version"}, t_action::run},
        {{"--bogus"}, t_action::run},  // left for after Qt has taken its own
    };
    for (const auto& r : rows) {
        // Only for the failure message: it names the row by its arguments, and stays empty for the
        // first row.
        std::string joined;
        for (const auto& a : r.args)
            joined += a + " ";
        EXPECT_EQ(session::early_request(r.args).action, r.action) << joined;
    }
}

TEST(CommandLine, VersionIsAboutsAndHelpNamesTheOptions)
{
    // Compared whole, so the text must end in one newline and carry nothing beyond the name and
    // the version the settings give.
    EXPECT_EQ(session::early_request({"--version"}).text, std::string("quillmere ") + settings::program_version + "\n");
    const std::string help = session::early_request({"--help"}).text;
    // Searching backwards from position 0 can match only at the very start, so this tests how the
    // help begins; a usage line further down would give npos.
    EXPECT_EQ(help.rfind("Usage: quillmere", 0), 0u);
    // Looked for anywhere in the text, so the help can be reordered or reworded as long as these
    // words stay in it.
    for (const char* word : {"--help", "--version", "-platform", "-reverse", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

// A leading dash with something after it makes an unknown option, and only the first is named: "-x
// more" complains of "-x". A lone "-" counts as an argument, and ".ics" is refused because nothing
// stands before the extension. With two files the message gives their number instead of a name.
TEST(CommandLine, WhatQtLeavesIsWrongUsage)
{
    // Nothing left over is the normal start, so it must not count as wrong usage.
    EXPECT_EQ(session::leftover_arguments({}).action, t_action::run);
    const struct {
        std::vector<std::string> args;
        const char* text;
    } rows[] = {
        {{"--bogus"}, "quillmere: unknown option --bogus\nTry 'quillmere --help'.\n"},
        {{"-x", "more"}, "quillmere: unknown option -x\nTry 'quillmere --help'.\n"},
        {{"notes.txt"}, "quillmere: takes no argument but one .ics file, was given notes.txt\nTry 'quillmere --help'.\n"},
        {{"-"}, "quillmere: takes no argument but one .ics file, was given -\nTry 'quillmere --help'.\n"},
        {{".ics"}, "quillmere: takes no argument but one .ics file, was given .ics\nTry 'quillmere --help'.\n"},
        {{"a.ics", "b.ics"}, "quillmere: takes one .ics file at most, was given 2 arguments\nTry 'quillmere --help'.\n"},
    };
    for (const auto& r : rows) {
        const auto answer = session::leftover_arguments(r.args);
        // front() needs a row with at least one argument; the empty list is checked apart, above.
        EXPECT_EQ(answer.action, t_action::usage_error) << r.args.front();
        EXPECT_EQ(answer.text, r.text);
    }
    // Held as a plain number, so that a changed constant fails here instead of silently changing
    // the exit status.
    EXPECT_EQ(session::exit_usage, 2);
}

// One .ics file, the only argument, is offered for import: made absolute, as
// the running copy that may get it has a folder of its own.
TEST(CommandLine, OneIcsFileIsOfferedForImport)
{
    // Expected paths for relative names are built from the folder the test runs in, so it passes
    // wherever it is started.
    const std::string here = std::filesystem::current_path().string();
    // The test makes none of these files, so a name is judged by its form. "/tmp/x/../Party.ICS"
    // loses its ".." though no /tmp/x is made, and the extension is accepted in capitals and kept
    // as written.
    const std::pair<std::string, std::string> rows[] = {
        {"/tmp/party.ics", "/tmp/party.ics"},
        {"/tmp/x/../Party.ICS", "/tmp/Party.ICS"},
        {"party.ics", here + "/party.ics"},
        {"with space.ics", here + "/with space.ics"},
    };
    for (const auto& [arg, path] : rows) {
        const auto answer = session::leftover_arguments({arg});
        EXPECT_EQ(answer.action, t_action::run) << arg;
        EXPECT_EQ(answer.ics_file, path);
    }
    // An empty path is how the answer says there is nothing to import.
    EXPECT_EQ(session::leftover_arguments({}).ics_file, "");
}

TEST(SpokenTexts, LetterSpacedTextsReadAsWords)
{
    // The space between the two words becomes a gap of four, while letters within a word stand one
    // space apart; this difference lets the words be found again.
    EXPECT_EQ(settings::letter_spaced("Version 1.00"), "V e r s i o n    1 . 0 0");
    // A single space between letters is dropped and a wider gap, of two or of four, becomes one
    // space. Spaces at either end vanish, and a text that was never spaced out comes back
    // unchanged.
    const std::pair<const char*, const char*> rows[] = {
        {"V e r s i o n    1 . 0 0", "Version 1.00"},
        {"V e r s i o n  1 . 0 0", "Version 1.00"},
        {"  A b  ", "Ab"},
        {"", ""},
        {"plain", "plain"},
    };
    for (const auto& [spaced, words] : rows)
        EXPECT_EQ(settings::spaced_words(spaced), words) << spaced;
    EXPECT_EQ(settings::spaced_words(settings::letter_spaced("Version 12.3")), "Version 12.3");
}

TEST(SpokenTexts, TheBlockAtTheMiddleInWords)
{
    // The parts run from year to quarter hour, and -1 marks those finer than the block: here an
    // hour without a quarter, below a month without a day.
    const calendar::t_block_key hour{2027, 3, 23, 10, -1};
    const calendar::t_block_key month{2027, 3, -1, -1, -1};
    const calendar::t_block_key none{-1, -1, -1, -1, -1};
    EXPECT_EQ(session::calendar_description(hour, "Dentist at nine"), "Tue 23 Mar 2027 10:00: Dentist at nine");
    EXPECT_EQ(session::calendar_description(month, ""), "Mar 2027: no message");
    // Without a block the message part is dropped too, so "no message" does not follow.
    EXPECT_EQ(session::calendar_description(none, ""), "No block at the middle");
    EXPECT_EQ(session::message_edit_name(hour), "Message for Tue 23 Mar 2027 10:00");
    EXPECT_EQ(session::message_edit_name(none), "Message");
    // A key that is no calendar moment reads as no block, not as an error.
    EXPECT_EQ(session::message_edit_name({2027, 2, 30, -1, -1}), "Message");
}

// The other calendars' events after the message: the first few named in
// the calendars' order, then how many more; a block of none reads as before.
TEST(SpokenTexts, TheOtherCalendarsEventsOnTheBlock)
{
    const auto calendar_of = [](const char* name, std::vector<calendars::t_event> events) {
        return calendars::t_shown_calendar{std::make_shared<const calendars::t_calendar_events>(std::move(events)),
                                           0x204080, name};
    };
    const calendar::t_block_key day{2027, 12, 25, -1, -1};
    const calendar::t_block_key hour{2027, 12, 25, 15, -1};
    // 25 December holds seven events in all: one of Holidays, the Match of Club and five of Busy.
    // Boxing Day walk lies on the next day and must never show up in the rows below.
    const calendars::t_shown_calendars shown{
        calendar_of("Holidays", {{day, 0, "Christmas Day"}}),
        calendar_of("Club", {{hour, 1, "Match"}, {{2027, 12, 26, -1, -1}, 2, "Boxing Day walk"}}),
        calendar_of("Busy", {{{2027, 12, 25, 9, -1}, 0, "a"},
                             {{2027, 12, 25, 10, -1}, 0, "b"},
                             {{2027, 12, 25, 11, -1}, 0, "c"},
                             {{2027, 12, 25, 12, -1}, 0, "d"},
                             {{2027, 12, 25, 13, -1}, 0, "e"}})};
    struct row {
        calendar::t_block_key key;
        // Held by each row itself, so that one row can show no calendar, one or all of them.
        calendars::t_shown_calendars shown;
        std::string text;
    };
    // A block takes in the events inside its time but not those of a coarser block around it: the
    // hour 15:00 has the Match but not Christmas Day. For the whole day five of the seven are
    // named, and the rest become "and 2 more events".
    const row rows[] = {
        {day, {}, "Sat 25 Dec 2027: no message"},
        {day, {shown[0]}, "Sat 25 Dec 2027: no message; Holidays: Christmas Day"},
        {hour, shown, "Sat 25 Dec 2027 15:00: no message; Club: Match"},
        {day, shown,
         "Sat 25 Dec 2027: no message; Holidays: Christmas Day; Club: Match; Busy: a; Busy: b; Busy: c; and 2 more "
         "events"},
        {{2027, 12, 24, -1, -1}, shown, "Fri 24 Dec 2027: no message"},
        {{-1, -1, -1, -1, -1}, shown, "No block at the middle"},
    };
    for (const row& r : rows)
        EXPECT_EQ(session::calendar_description(r.key, "", session::other_events_on(r.shown, r.key)), r.text);
}

TEST(SpokenTexts, ThePanelIsOneText)
{
    // Parts are joined by one space and empty ones are skipped, so a panel without time and day
    // starts straight at "Mar".
    EXPECT_EQ(session::panel_text({"11:15 am", "Wed 23", "Mar", "1997"}), "11:15 am Wed 23 Mar 1997");
    EXPECT_EQ(session::panel_text({"", "", "Mar", "1997"}), "Mar 1997");
    EXPECT_EQ(session::panel_text({}), "");
}

}  // namespace
