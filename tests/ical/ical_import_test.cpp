// The records that calendars' own exports give, and what bad input gives.
#include <random>

#include <gtest/gtest.h>

#include "ical/ical_import.h"
#include "ical_world.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace {

using test_support::fixture_path;
using test_support::records_of;
using ical::read_ical;
using ical::t_skip_reason;

struct t_expected_skip {
    t_skip_reason reason;
    long long count;
};

struct t_fixture_case {
    const char* file;
    std::vector<t_record> records;
    std::vector<t_expected_skip> skips;
};

void expect_skips(const ical::t_ical_reading& reading, const std::vector<t_expected_skip>& skips)
{
    std::array<long long, ical::skip_reason_count> expected{};
    for (const auto& s : skips)
        expected[static_cast<size_t>(s.reason)] = s.count;
    EXPECT_EQ(reading.skipped, expected);
}

// Now is 09:00 on 10 January 2027 in Central Europe; the calendar shows 2027 to 2030.
const std::vector<t_fixture_case> fixture_cases = {
    {"gnome_calendar.ics",
     {
         // A time zone with daylight saving, named as GNOME names it; escaped comma and semicolon.
         {{2027, 3, 23, 10, -1}, "Zahnarzt, Praxis Dr. Müller; Raum 4"},
         // All-day: one day.
         {{2027, 6, 15, -1, -1}, "Sommerfest im Büro"},
         // Starts at 14:20 in summer time: the quarter-hour that holds it. Folded line.
         {{2027, 7, 4, 14, 15},
          "Lesung im Stadtpark: Gedichte, Briefe und Erzählungen aus zwei Jahrhunderten; Eintritt frei"},
         // All-day spanning exactly August: the month.
         {{2027, 8, -1, -1, -1}, "Urlaub"},
         // All-day spanning exactly the leap year 2028: the year.
         {{2028, -1, -1, -1, -1}, "Schaltjahr"},
         // Three days: the first of them.
         {{2027, 5, 10, -1, -1}, "Konferenz in Köln"},
     },
     {{t_skip_reason::begun, 1}}},  // 24 December 2026
    {"thunderbird.ics",
     {
         // New York 09:00: 15:00 here while both keep standard time, 14:00 after
         // New York moved its clocks on 14 March and before Europe did on 28 March.
         // COUNT=4 counts the date that EXDATE takes out (17 March).
         {{2027, 3, 3, 15, -1}, "Weekly call; bring notes, slides"},
         {{2027, 3, 10, 15, -1}, "Weekly call; bring notes, slides"},
         {{2027, 3, 24, 14, -1}, "Weekly call; bring notes, slides"},
         // Daily until an UNTIL in UTC that it meets exactly; Europe leaves summer
         // time on 31 October, New York only on 7 November.
         {{2027, 10, 30, 13, 45}, "Frühsport – Läufer"},
         {{2027, 10, 31, 12, 45}, "Frühsport – Läufer"},
         {{2027, 11, 1, 12, 45}, "Frühsport – Läufer"},
         {{2027, 11, 2, 12, 45}, "Frühsport – Läufer"},
         {{2027, 4, 12, -1, -1}, "Geburtstag Jörg"},
     },
     {{t_skip_reason::not_event, 1}}},  // the VTODO is no event, and is counted
    {"google_calendar.ics",
     {
         // UTC, 08:30Z: 09:30 in winter.
         {{2027, 2, 5, 9, 30}, "Standup, team Ünïcødé"},
         // Monthly until June: April is moved by its RECURRENCE-ID event, May is
         // taken out by EXDATE, June is cancelled.
         {{2027, 3, 1, 18, -1}, "Chor"},
         {{2027, 4, 2, 18, 30}, "Chor (verschoben)"},
         // Yearly since 1990: the four years shown. The line is folded inside a
         // four-byte character.
         {{2027, 3, 17, -1, -1}, "Geburtstag Anna \xf0\x9f\x8e\x82 (1990)"},
         {{2028, 3, 17, -1, -1}, "Geburtstag Anna \xf0\x9f\x8e\x82 (1990)"},
         {{2029, 3, 17, -1, -1}, "Geburtstag Anna \xf0\x9f\x8e\x82 (1990)"},
         {{2030, 3, 17, -1, -1}, "Geburtstag Anna \xf0\x9f\x8e\x82 (1990)"},
     },
     {{t_skip_reason::cancelled, 1}}},
};

TEST(ical_import, calendars_exports_give_their_records)
{
    test_support::t_tool_world world;
    for (const t_fixture_case& c : fixture_cases) {
        SCOPED_TRACE(c.file);
        const ical::t_ical_reading reading = read_ical(platform::read_whole_file(fixture_path(c.file)), platform::now());
        EXPECT_EQ(records_of(reading.candidates), c.records);
        expect_skips(reading, c.skips);
        for (const auto& candidate : reading.candidates)
            EXPECT_FALSE(candidate.ordinal.has_value());
    }
}

std::string calendar_of(const std::string& events)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string event_of(const std::string& lines)
{
    return "BEGIN:VEVENT\r\nUID:x\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

struct t_event_case {
    const char* name;
    std::string lines;
    std::vector<t_record> records;
    std::vector<t_expected_skip> skips;
};

TEST(ical_import, single_events_and_bad_ones)
{
    test_support::t_tool_world world;
    const std::vector<t_event_case> cases = {
        {"floating time stays as it is", "DTSTART:20270301T100000\r\nSUMMARY:a\r\n", {{{2027, 3, 1, 10, -1}, "a"}}, {}},
        {"seconds past the hour: its first quarter", "DTSTART:20270301T100030\r\nSUMMARY:a\r\n",
         {{{2027, 3, 1, 10, 0}, "a"}}, {}},
        {"a block that starts later this hour", "DTSTART:20270110T091500\r\nSUMMARY:a\r\n",
         {{{2027, 1, 10, 9, 15}, "a"}}, {}},
        {"the current hour has begun", "DTSTART:20270110T090000\r\nSUMMARY:a\r\n", {}, {{t_skip_reason::begun, 1}}},
        {"this month has begun", "DTSTART;VALUE=DATE:20270101\r\nDTEND;VALUE=DATE:20270201\r\nSUMMARY:a\r\n", {},
         {{t_skip_reason::begun, 1}}},
        {"a single event beyond the years shown is kept", "DTSTART;VALUE=DATE:20400101\r\nSUMMARY:a\r\n",
         {{{2040, 1, 1, -1, -1}, "a"}}, {}},
        {"a month by DURATION", "DTSTART;VALUE=DATE:20270201\r\nDURATION:P28D\r\nSUMMARY:a\r\n",
         {{{2027, 2, -1, -1, -1}, "a"}}, {}},
        {"no DTEND: one day", "DTSTART;VALUE=DATE:20270201\r\nSUMMARY:a\r\n", {{{2027, 2, 1, -1, -1}, "a"}}, {}},
        {"line breaks and Ctrl-Z become spaces as in the edit line",
         "DTSTART:20270301T100000\r\nSUMMARY:one\\ntwo\\Nthree\x1a" "four\r\n",
         {{{2027, 3, 1, 10, -1}, "one two three four"}}, {}},
        // libical trims the blanks around a value; an export's record property keeps them.
        {"blanks alone are no text", "DTSTART:20270301T100000\r\nSUMMARY:   \r\n", {}, {{t_skip_reason::no_text, 1}}},
        {"8-bit bytes pass as they are", "DTSTART:20270301T100000\r\nSUMMARY:caf\xe9\r\n",
         {{{2027, 3, 1, 10, -1}, "caf\xe9"}}, {}},
        {"no DTSTART", "SUMMARY:a\r\n", {}, {{t_skip_reason::no_start, 1}}},
        {"year 0", "DTSTART:00000301T100000\r\nSUMMARY:a\r\n", {}, {{t_skip_reason::out_of_range, 1}}},
        {"after year 9999 in local time", "DTSTART:99991231T233000Z\r\nSUMMARY:a\r\n", {},
         {{t_skip_reason::out_of_range, 1}}},
        {"30 February", "DTSTART;VALUE=DATE:20270230\r\nSUMMARY:a\r\n", {}, {{t_skip_reason::out_of_range, 1}}},
        {"month 13", "DTSTART:20271301T100000\r\nSUMMARY:a\r\n", {}, {{t_skip_reason::out_of_range, 1}}},
        // A TZID that names no zone is read in local time (and counted, below).
        {"TZID without VTIMEZONE", "DTSTART;TZID=Mars/Olympus_Mons:20270301T100000\r\nSUMMARY:a\r\n",
         {{{2027, 3, 1, 10, -1}, "a"}}, {}},
        // libical knows the zones of the system's database (tzdata, which libical needs).
        {"a zone of the database without VTIMEZONE", "DTSTART;TZID=America/New_York:20270301T100000\r\nSUMMARY:a\r\n",
         {{{2027, 3, 1, 16, -1}, "a"}}, {}},
        {"no SUMMARY", "DTSTART:20270301T100000\r\n", {}, {{t_skip_reason::no_text, 1}}},
        {"empty SUMMARY", "DTSTART:20270301T100000\r\nSUMMARY:\r\n", {}, {{t_skip_reason::no_text, 1}}},
        {"cancelled", "DTSTART:20270301T100000\r\nSTATUS:CANCELLED\r\nSUMMARY:a\r\n", {},
         {{t_skip_reason::cancelled, 1}}},
        {"RDATE adds, EXDATE takes out",
         "DTSTART:20270301T100000\r\nRDATE:20270305T100000,20270310T100000\r\nEXDATE:20270305T100000\r\nSUMMARY:a\r\n",
         {{{2027, 3, 1, 10, -1}, "a"}, {{2027, 3, 10, 10, -1}, "a"}}, {}},
        {"occurrences of this year that have begun are counted",
         "DTSTART;VALUE=DATE:20270105\r\nRRULE:FREQ=DAILY;COUNT=8\r\nSUMMARY:a\r\n",
         {{{2027, 1, 11, -1, -1}, "a"}, {{2027, 1, 12, -1, -1}, "a"}}, {{t_skip_reason::begun, 6}}},
        {"a rule from years ago gives only the years shown",
         "DTSTART:20100104T080000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=1\r\nSUMMARY:a\r\n",
         {{{2027, 2, 1, 8, -1}, "a"}, {{2028, 2, 1, 8, -1}, "a"}, {{2029, 2, 1, 8, -1}, "a"},
          {{2030, 2, 1, 8, -1}, "a"}},
         {}},
        {"an hourly rule since 1990 reaches the window",
         "DTSTART:19900101T102000\r\nRRULE:FREQ=HOURLY;UNTIL=20270110T130000\r\nSUMMARY:a\r\n",
         // 09:20 lies in the quarter-hour from 09:15, which has not begun at 09:00.
         {{{2027, 1, 10, 9, 15}, "a"}, {{2027, 1, 10, 10, 15}, "a"}, {{2027, 1, 10, 11, 15}, "a"},
          {{2027, 1, 10, 12, 15}, "a"}},
         {{t_skip_reason::begun, 9 * 24 + 9}}},
    };
    for (const t_event_case& c : cases) {
        SCOPED_TRACE(c.name);
        const ical::t_ical_reading reading = read_ical(calendar_of(event_of(c.lines)), platform::now());
        EXPECT_EQ(records_of(reading.candidates), c.records);
        expect_skips(reading, c.skips);
    }
}

TEST(ical_import, one_event_gives_at_most_ten_thousand_messages)
{
    test_support::t_tool_world world;
    // The caps are counted here, not the time bound: a loaded machine may take
    // longer than an import's few seconds for these rules.
    const ical::t_import_options options{platform::now(), std::nullopt, std::nullopt, 120};
    {
        const auto reading = read_ical(
            calendar_of(event_of("DTSTART:20270201T100000\r\nRRULE:FREQ=MINUTELY;COUNT=25000\r\nSUMMARY:a\r\n")),
            options);
        ASSERT_EQ(reading.candidates.size(), 10000u);
        EXPECT_EQ(records_of(reading.candidates).back(), (t_record{{2027, 2, 8, 8, 30}, "a"}));  // 9,999 minutes on: 08:39
        EXPECT_EQ(reading.skipped[static_cast<size_t>(t_skip_reason::over_limit)], 15000);
        EXPECT_FALSE(reading.over_limit_is_lower_bound);
    }
    {
        // Every second, without end: followed only so far, and said so.
        const auto reading =
            read_ical(calendar_of(event_of("DTSTART:20270201T100000\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:a\r\n")),
                      options);
        EXPECT_EQ(reading.candidates.size(), 10000u);
        EXPECT_GT(reading.skipped[static_cast<size_t>(t_skip_reason::over_limit)], 0);
        EXPECT_TRUE(reading.over_limit_is_lower_bound);
    }
    {
        // Every second since year 1, counted: it cannot be followed to the years shown.
        const auto reading = read_ical(
            calendar_of(event_of("DTSTART:00010101T000000\r\nRRULE:FREQ=SECONDLY;COUNT=2000000000\r\nSUMMARY:a\r\n")),
            options);
        EXPECT_TRUE(reading.candidates.empty());
        EXPECT_EQ(reading.skipped[static_cast<size_t>(t_skip_reason::bad_rule)], 1);
    }
}

// The limit of one import falls on the event, in file order, whose messages
// pass it: recurring events before many single ones are all read.
TEST(ical_import, the_import_limit_stops_at_the_event_that_passes_it)
{
    test_support::t_tool_world world;
    std::string events = "BEGIN:VEVENT\r\nUID:r1\r\nDTSTART:20270201T100000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:r\r\nEND:VEVENT\r\n"
                         "BEGIN:VEVENT\r\nUID:r2\r\nDTSTART:20270301T100000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nSUMMARY:r\r\nEND:VEVENT\r\n";
    const long long singles = ical::max_import_messages;
    for (long long i = 0; i < singles; ++i)
        events += "BEGIN:VEVENT\r\nDTSTART:20270401T100000\r\nSUMMARY:s\r\nEND:VEVENT\r\n";
    const auto reading = read_ical(calendar_of(events), platform::now());
    ASSERT_EQ(static_cast<long long>(reading.candidates.size()), ical::max_import_messages);
    EXPECT_EQ(records_of(reading.candidates)[3], (t_record{{2027, 3, 2, 10, -1}, "r"}));
    EXPECT_EQ(reading.events_not_read, 4);
}

TEST(ical_import, what_is_no_icalendar_is_refused_with_a_reason)
{
    test_support::t_tool_world world;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"plain text", "Dentist on Tuesday\r\n"},
        {"a vCard", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\nEND:VCARD\r\n"},
        {"NUL bytes", std::string("BEGIN:VCALENDAR\r\n\0\0\0END:VCALENDAR\r\n", 36)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        try {
            read_ical(bytes, platform::now());
            ADD_FAILURE() << "read without error";
        } catch (const platform::t_error& e) {
            EXPECT_NE(std::string(e.what()).find("not an iCalendar file"), std::string::npos) << e.what();
        }
    }
}

// Damaged copies of the fixtures: each is read or refused, never a crash.
TEST(ical_import, damaged_files_never_crash)
{
    test_support::t_tool_world world;
    std::mt19937 random(15);
    for (const char* file : {"gnome_calendar.ics", "thunderbird.ics", "google_calendar.ics", "lotus_notes_cr.ics",
                             "windows_calendar_utf16.ics", "partial_vtimezone.ics", "exchange_moved_all_day.ics"}) {
        const std::string original = platform::read_whole_file(fixture_path(file));
        for (int round = 0; round < 300; ++round) {
            std::string bytes = original;
            const int edits = 1 + static_cast<int>(random() % 8);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0: bytes[at] = static_cast<char>(1 + random() % 255); break;
                case 1: bytes.erase(at, random() % 40); break;
                default: bytes.insert(at, static_cast<size_t>(1 + random() % 3), "\r\n:;,\\"[random() % 6]);
                }
                if (bytes.empty())
                    bytes.assign(1, 'X');
            }
            try {
                read_ical(bytes, platform::now());
            } catch (const platform::t_error&) {
            }
        }
    }
}

}  // namespace
