// Calendar files as other programs write them, one small file per way they
// went wrong, with the records each must give.
#include <filesystem>

#include <gtest/gtest.h>

#include "ical/ical_import.h"
#include "ical_world.h"
#include "messages/message_file.h"
#include "platform/text_file.h"

namespace {

using test_support::records_of;

// POSIX rules for New York: five hours behind UTC, with summer time from the second Sunday in
// March to the first Sunday in November. POSIX counts the offset westwards, so the 5 carries no
// minus sign.
constexpr const char* new_york_rules = "EST5EDT,M3.2.0,M11.1.0";

// The body goes in unchanged between fixed lines, so it must end in CR LF; otherwise END:VCALENDAR
// would join its last line.
std::string calendar_of(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// Events built without a uid share e1, and the override and SEQUENCE cases depend on that to pair
// their two events. Unrelated events in one calendar need uids of their own, as a, b and c have in
// the case of the Windows zone names.
std::string event_of(const std::string& lines, const std::string& uid = "e1")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// The clock and the zone belong to a case as much as its file does: occurrences that have begun
// are left out and times are turned into local ones, so the same file gives other records on
// another day or in another zone.
struct t_case {
    const char* fault;
    std::string file;
    // Compared in order, so they stand as the reader gives them. A field of -1 is unset: a start
    // at 10:00 gives hour 10 and quarter -1, a start at 15:30 gives quarter 30, and an all-day
    // event has neither.
    std::vector<t_record> records;
    int now_day = 10;  // of January 2027, 09:00; 0 for 31 December 2026
    const char* zone_rules = test_support::central_europe_rules;
};

// Some times worked out: 09:30 Eastern in January is 14:30 UTC, so 15:30 here. The Kiev series
// starts at 10:00 there, 09:00 here; a week later both zones have summer time and it is still
// 09:00 here, where a fixed 08:00 UTC would give 10:00. Steps of 5 hours from 01:00 come back to
// 01:00 and 06:00 only after 120 hours, on 6 January; the next such day, 11 January, lies past the
// UNTIL.
const std::vector<t_case> cases = {
    {"an export moved and renamed elsewhere is read as it is now",
     calendar_of(event_of("DTSTART:20270302T140000\r\nDTEND:20270302T150000\r\nSUMMARY:Dentist (moved to Tuesday)\r\n"
                          "X-QUILLMERE-RECORD:2027 3 1 10 -1 0 RGVudGlzdA==\r\n")),
     {{{2027, 3, 2, 14, -1}, "Dentist (moved to Tuesday)"}}},
    {"an untouched export keeps its record's bytes",
     calendar_of(event_of("DTSTART:20270301T100000\r\nDTEND:20270301T110000\r\nSUMMARY:Dentist\r\n"
                          "X-QUILLMERE-RECORD:2027 3 1 10 -1 0 RGVudGlzdA==\r\n")),
     {{{2027, 3, 1, 10, -1}, "Dentist"}}},
    {"a crafted record key the calendar has not is read as the event",
     calendar_of(event_of("DTSTART:20270301T100000\r\nDTEND:20270301T110000\r\nSUMMARY:Dentist\r\n"
                          "X-QUILLMERE-RECORD:2027 -1 5 10 -1 0 RGVudGlzdA==\r\n")),
     {{{2027, 3, 1, 10, -1}, "Dentist"}}},
    {"Windows zone names",
     calendar_of(event_of("DTSTART;TZID=\"(UTC-05:00) Eastern Time (US & Canada)\":20270105T093000\r\nSUMMARY:a\r\n", "a") +
                 event_of("DTSTART;TZID=W. Europe Standard Time:20270201T100000\r\nSUMMARY:b\r\n", "b") +
                 event_of("DTSTART;TZID=\"(GMT +01:00) Amsterdam, Berlin...\":20270202T100000\r\nSUMMARY:c\r\n", "c")),
     {{{2027, 1, 5, 15, 30}, "a"}, {{2027, 2, 1, 10, -1}, "b"}, {{2027, 2, 2, 10, -1}, "c"}}, 1},
    {"an RDATE with a database zone and no VTIMEZONE",
     calendar_of(event_of("DTSTART;TZID=Europe/Berlin:20270110T100000\r\nRDATE;TZID=Europe/Berlin:20270112T100000\r\n"
                          "SUMMARY:a\r\n")),
     {{{2027, 1, 10, 10, -1}, "a"}, {{2027, 1, 12, 10, -1}, "a"}}},
    {"an override of an all-day series by a RECURRENCE-ID with a time",
     calendar_of(event_of("DTSTART;VALUE=DATE:20270107\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\nSUMMARY:w\r\n") +
                 event_of("RECURRENCE-ID;TZID=W. Europe Standard Time:20270114T000000\r\nDTSTART;VALUE=DATE:20270115\r\n"
                          "SUMMARY:w\r\n")),
     // In file order: the series, then the event that moves its second day.
     {{{2027, 1, 7, -1, -1}, "w"}, {{2027, 1, 21, -1, -1}, "w"}, {{2027, 1, 15, -1, -1}, "w"}}, 1},
    {"a date-only EXDATE takes out its own day in New York",
     calendar_of(event_of("DTSTART;TZID=America/New_York:20270104T210000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
                          "EXDATE;VALUE=DATE:20270105\r\nSUMMARY:n\r\n")),
     {{{2027, 1, 4, 21, -1}, "n"}, {{2027, 1, 6, 21, -1}, "n"}}, 1, new_york_rules},
    {"an hourly rule from an earlier year keeps its phase",
     calendar_of(event_of("DTSTART:20250101T010000\r\nRRULE:FREQ=HOURLY;INTERVAL=3;UNTIL=20270101T120000\r\nSUMMARY:h\r\n")),
     {{{2026, 12, 31, 10, -1}, "h"}, {{2026, 12, 31, 13, -1}, "h"}, {{2026, 12, 31, 16, -1}, "h"},
      {{2026, 12, 31, 19, -1}, "h"}, {{2026, 12, 31, 22, -1}, "h"}, {{2027, 1, 1, 1, -1}, "h"},
      {{2027, 1, 1, 4, -1}, "h"}, {{2027, 1, 1, 7, -1}, "h"}, {{2027, 1, 1, 10, -1}, "h"}},
     0},
    {"BYHOUR with an hourly INTERVAL: only the days the interval reaches",
     calendar_of(event_of("DTSTART:20270101T010000\r\nRRULE:FREQ=HOURLY;INTERVAL=5;BYHOUR=1,6;UNTIL=20270111T000000\r\n"
                          "SUMMARY:b\r\n")),
     {{{2027, 1, 1, 1, -1}, "b"}, {{2027, 1, 1, 6, -1}, "b"}, {{2027, 1, 6, 1, -1}, "b"}, {{2027, 1, 6, 6, -1}, "b"}},
     0},
    {"the daylight-saving gap moves one occurrence only",
     calendar_of(event_of("DTSTART;TZID=Europe/Berlin:20270327T023000\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:g\r\n")),
     {{{2027, 3, 27, 2, 30}, "g"}, {{2027, 3, 28, 3, 30}, "g"}, {{2027, 3, 29, 2, 30}, "g"}}},
    {"X-WR-TIMEZONE: a UTC series keeps its wall time there, floating times are in it",
     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//web//EN\r\nX-WR-TIMEZONE:Europe/Kiev\r\n" +
         event_of("DTSTART:20270322T080000Z\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nSUMMARY:k\r\n", "k") +
         event_of("DTSTART:20270401T120000\r\nSUMMARY:f\r\n", "f") + "END:VCALENDAR\r\n",
     {{{2027, 3, 22, 9, -1}, "k"}, {{2027, 3, 29, 9, -1}, "k"}, {{2027, 4, 1, 11, -1}, "f"}}},
    {"two versions of one UID: the higher SEQUENCE",
     calendar_of(event_of("SEQUENCE:0\r\nDTSTART:20270301T100000\r\nSUMMARY:old\r\n") +
                 event_of("SEQUENCE:2\r\nDTSTART:20270302T100000\r\nSUMMARY:new\r\n")),
     {{{2027, 3, 2, 10, -1}, "new"}}},
    {"SUMMARY keeps its blanks",
     calendar_of(event_of("DTSTART:20270301T100000\r\nSUMMARY:  two blanks \r\n")),
     {{{2027, 3, 1, 10, -1}, "  two blanks "}}},
};

TEST(other_programs, each_fault_gives_the_records_it_must)
{
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The world must be made before the setenv below, because its constructor sets the Central
        // Europe rules and would overwrite those of the case. Being local to the loop, it puts the
        // old TZ back after each case.
        test_support::t_tool_world world(c.now_day > 0 ? 2027 : 2026, c.now_day > 0 ? 1 : 12,
                                         c.now_day > 0 ? c.now_day : 31, 9, 0);
        ::setenv("TZ", c.zone_rules, 1);
        ::tzset();
        const ical::t_ical_reading reading = ical::read_ical(c.file, platform::now());
        EXPECT_EQ(records_of(reading.candidates), c.records);
    }
}

TEST(other_programs, the_cap_counts_occurrences_still_to_come)
{
    // Every half-hour of 2026: about 17,200 have begun on 25 December at noon;
    // from 12:30 to the UNTIL, 360 are to come.
    test_support::t_tool_world world(2026, 12, 25, 12, 0);
    const auto reading = ical::read_ical(
        calendar_of(event_of("DTSTART:20260101T000000\r\nRRULE:FREQ=MINUTELY;INTERVAL=30;UNTIL=20270102T000000\r\n"
                             "SUMMARY:m\r\n")),
        platform::now());
    // From noon on 25 December to the first minute of 2 January is 7.5 days, or 360 half-hours.
    // The UNTIL instant itself counts; the occurrence at exactly 12:00 has begun and does not.
    EXPECT_EQ(reading.candidates.size(), 360u);
    EXPECT_EQ(reading.skipped[static_cast<size_t>(ical::t_skip_reason::over_limit)], 0);
}

TEST(other_programs, unknown_zones_and_other_components_are_counted)
{
    test_support::t_tool_world world;
    const auto reading = ical::read_ical(
        calendar_of(event_of("DTSTART;TZID=Nowhere Standard Time:20270301T100000\r\nSUMMARY:a\r\n") +
                    "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:todo\r\nEND:VTODO\r\nBEGIN:VJOURNAL\r\nUID:j\r\nSUMMARY:j\r\nEND:VJOURNAL\r\n"),
        platform::now());
    EXPECT_EQ(records_of(reading.candidates), (std::vector<t_record>{{{2027, 3, 1, 10, -1}, "a"}}));
    // The event with the unknown zone is kept, its wall time taken as local, so 10:00 stays 10:00;
    // this counter reports that it happened.
    EXPECT_EQ(reading.in_local_time, 1);
    // The VTODO and the VJOURNAL share one counter and give no candidates.
    EXPECT_EQ(reading.skipped[static_cast<size_t>(ical::t_skip_reason::not_event)], 2);
}

}  // namespace
