// Whole calendar files as other programs write them, each a way a whole
// file went wrong: its line ends, its encoding, a VEVENT without VCALENDAR,
// zone names and partial zones, the calendar's zone, moved all-day days.
#include <gtest/gtest.h>

#include "ical/ical_import.h"
#include "ical_world.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace {

using test_support::fixture_path;
using test_support::records_of;

struct t_file_case {
    const char* file;
    std::vector<t_record> records;
};

// Now is 09:00 on 10 January 2027 in Central Europe.
const std::vector<t_file_case> file_cases = {
    // Lotus Notes ends its lines with CR alone; repeats are RDATE lists.
    {"lotus_notes_cr.ics",
     {{{2027, 2, 15, 10, -1}, "Projektbesprechung"},
      {{2027, 4, 4, -1, -1}, "Jahrestag Firmengründung"},
      {{2027, 6, 7, 14, 30}, "Review mit der Fachabteilung, danach Protokoll an alle Beteiligten"},
      {{2027, 3, 1, 9, -1}, "Jour fixe"},
      {{2027, 3, 8, 9, -1}, "Jour fixe"},
      {{2027, 3, 15, 9, -1}, "Jour fixe"}}},
    // Outlook starts with a UTF-8 byte-order mark.
    {"outlook_utf8_bom.ics",
     {{{2027, 1, 18, 9, -1}, "Teamrunde Büro"},
      {{2027, 2, 3, 13, 30}, "Kundentermin Müller"},
      {{2027, 3, 15, -1, -1}, "Betriebsausflug"},
      {{2027, 4, 21, 16, -1}, "Budgetplanung Q3"},
      {{2027, 7, 5, 8, 15}, "Frühstück mit dem Vorstand"},
      {{2027, 9, -1, -1, -1}, "Elternzeit"}}},
    // Windows Calendar writes UTF-16, little-endian with its mark.
    {"windows_calendar_utf16.ics",
     {{{2027, 2, 22, 8, 30}, "Zahnarzt – Kontrolle"},
      {{2027, 6, 11, -1, -1}, "Geburtstag Søren 🎈"},
      {{2028, 6, 11, -1, -1}, "Geburtstag Søren 🎈"},
      {{2029, 6, 11, -1, -1}, "Geburtstag Søren 🎈"},
      {{2027, 3, 26, 18, -1}, "Lauftreff"},
      {{2027, 4, 2, 18, -1}, "Lauftreff"}}},
    // A mail client's test data: VEVENTs without a VCALENDAR around them.
    {"bare_vevent.ics", {{{2027, 4, 19, 19, 30}, "Lesekreis"}, {{2027, 5, 22, -1, -1}, "Wandertag"}}},
    // Outlook's display names without a VTIMEZONE: "and" for "&", blanks, case.
    {"outlook_display_names.ics",
     {{{2027, 2, 10, 15, -1}, "Quarterly review"},
      {{2027, 7, 7, 17, -1}, "Design sync"},
      {{2027, 3, 3, 11, -1}, "Réunion budget"},
      {{2027, 5, 5, 1, -1}, "APAC call"}}},
    // A plug-in's VTIMEZONE of Europe/Berlin with the changes of 2028 and
    // 2029 only: before and after them, the system's Europe/Berlin.
    {"partial_vtimezone.ics",
     {{{2027, 7, 15, 10, -1}, "Sommerfest"},
      {{2028, 7, 13, 10, -1}, "Sommerfest 2028"},
      {{2030, 7, 11, 18, -1}, "Jubiläum"},
      {{2027, 6, 1, 19, -1}, "Mitgliederversammlung"},
      {{2028, 6, 1, 19, -1}, "Mitgliederversammlung"},
      {{2029, 6, 1, 19, -1}, "Mitgliederversammlung"},
      {{2030, 6, 1, 19, -1}, "Mitgliederversammlung"}}},
    // X-WR-TIMEZONE;VALUE=TEXT with an old name: floating times are Pacific.
    {"x_wr_timezone_text.ics",
     {{{2027, 3, 12, 18, -1}, "Office hours (winter)"},
      {{2027, 8, 20, 22, 30}, "Office hours (summer)"},
      {{2027, 7, 4, -1, -1}, "Independence Day"}}},
    // An all-day series whose overrides name the original days by the
    // organiser's midnight on London's clock (23:00 the day before).
    {"outlook_moved_all_day.ics",
     {{{2027, 4, 8, -1, -1}, "Messe-Aufbau"},
      {{2027, 4, 29, -1, -1}, "Messe-Aufbau"},
      {{2027, 4, 16, -1, -1}, "Messe-Aufbau"},
      {{2027, 4, 22, -1, -1}, "Messe-Aufbau (Halle 3)"}}},
    // Sundays across the change to summer time, overrides by UTC midnights.
    {"exchange_moved_all_day.ics",
     {{{2027, 3, 21, -1, -1}, "Notdienst"}, {{2027, 3, 29, -1, -1}, "Notdienst"}, {{2027, 4, 2, -1, -1}, "Notdienst"}}},
};

TEST(other_files, each_file_gives_the_records_it_must)
{
    test_support::t_tool_world world;
    for (const t_file_case& c : file_cases) {
        SCOPED_TRACE(c.file);
        try {
            const ical::t_ical_reading reading =
                ical::read_ical(platform::read_whole_file(fixture_path(c.file)), platform::now());
            EXPECT_EQ(records_of(reading.candidates), c.records);
            EXPECT_EQ(reading.in_local_time, 0);
        } catch (const platform::t_error& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

std::string utf16(const std::string& utf8, bool big_endian, bool mark)
{
    std::u16string units;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? c : c & (0x3F >> (length - 1));
        for (int k = 1; k < length; ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(length);
        if (code >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    if (mark)
        units.insert(units.begin(), u'\xFEFF');
    std::string out;
    for (char16_t u : units) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

std::string with_line_ends(const std::string& crlf_text, const std::vector<std::string>& ends)
{
    std::string out;
    size_t line = 0;
    for (size_t at = 0, next; (next = crlf_text.find("\r\n", at)) != std::string::npos; at = next + 2)
        out += crlf_text.substr(at, next - at) + ends[line++ % ends.size()];
    return out;
}

// One calendar in every encoding and with every line end the readers of
// other programs take: each gives the same records.
TEST(other_files, encodings_and_line_ends_give_the_same_records)
{
    test_support::t_tool_world world;
    const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//EN\r\n" +
                                 platform::read_whole_file(fixture_path("bare_vevent.ics")) + "END:VCALENDAR\r\n";
    const std::vector<t_record> expected = {{{2027, 4, 19, 19, 30}, "Lesekreis"}, {{2027, 5, 22, -1, -1}, "Wandertag"}};
    const std::vector<std::pair<const char*, std::string>> forms = {
        {"CR LF", calendar},
        {"LF", with_line_ends(calendar, {"\n"})},
        {"CR", with_line_ends(calendar, {"\r"})},
        {"mixed", with_line_ends(calendar, {"\r\n", "\n", "\r", "\r", "\n"})},
        {"CR with folded lines", with_line_ends("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\nDTSTART:2027\r\n"
                                                " 0419T193000\r\nSUMMARY:Lese\r\n\tkreis\r\nEND:VEVENT\r\n"
                                                "BEGIN:VEVENT\r\nUID:g\r\nDTSTART;VALUE=DATE:20270522\r\n"
                                                "SUMMARY:Wandertag\r\nEND:VEV\r\n ENT\r\nEND:VCALENDAR\r\n",
                                                {"\r"})},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + calendar},
        {"UTF-16 LE with its mark", utf16(calendar, false, true)},
        {"UTF-16 BE with its mark", utf16(calendar, true, true)},
        {"UTF-16 LE without a mark", utf16(calendar, false, false)},
        {"UTF-16 BE without a mark", utf16(calendar, true, false)},
        {"UTF-16 LE, CR alone", utf16(with_line_ends(calendar, {"\r"}), false, true)},
    };
    for (const auto& [name, bytes] : forms) {
        SCOPED_TRACE(name);
        std::vector<t_record> got;
        EXPECT_NO_THROW(got = records_of(ical::read_ical(bytes, platform::now()).candidates));
        EXPECT_EQ(got, expected);
    }
}

// A file that is no calendar, or whose events could none of them be read,
// is refused with the reason; one whose events have all begun is read.
TEST(other_files, a_file_read_as_nothing_is_refused_with_its_reason)
{
    test_support::t_tool_world world;
    const std::string event = "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20270301T100000\r\nSUMMARY:a\r\nEND:VEVENT\r\n";
    const std::vector<std::pair<std::string, const char*>> refused = {
        {"BEGIN:VCARD\r\nFN:Anna\r\n" + event + "END:VCARD\r\n", "no VCALENDAR or VEVENT could be read"},
        {"BEGIN:VCALENDAR\r\nBEGIN:X-FOLDER\r\n" + event + "END:X-FOLDER\r\nEND:VCALENDAR\r\n",
         "1 BEGIN:VEVENT line, but no event could be read"},
        {std::string("\xFF\xFE", 2) + std::string("B\0\0\0", 4), "it holds NUL bytes"},  // UTF-32 stays refused
    };
    for (const auto& [bytes, reason] : refused) {
        SCOPED_TRACE(reason);
        try {
            ical::read_ical(bytes, platform::now());
            ADD_FAILURE() << "read without error";
        } catch (const platform::t_error& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    const auto begun = ical::read_ical("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20260301T100000\r\n"
                                       "SUMMARY:a\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                       platform::now());
    EXPECT_EQ(begun.events, 1);
    EXPECT_EQ(begun.skipped[static_cast<size_t>(ical::t_skip_reason::begun)], 1);
    // An empty calendar is a calendar.
    EXPECT_EQ(ical::read_ical("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n", platform::now()).events, 0);
}

}  // namespace
