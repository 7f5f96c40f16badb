// The exported events have the block's shape, and a record keeps its UID.
#include <memory>

#include <libical/ical.h>

#include <gtest/gtest.h>

#include "ical/ical_export.h"
#include "ical_world.h"

namespace {

using test_support::list_of;

// Lets a unique_ptr own a parsed calendar. Freeing the root frees its whole tree, so the event
// pointers taken from it are borrowed and must not outlive it.
struct t_component_deleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// Gives the first property of that kind as its whole content line, name and parameters included,
// so a comparison also pins VALUE=DATE. An absent property gives an empty string, which fails the
// comparison instead of crashing.
std::string property_text(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (p == nullptr)
        return "";
    // The _r variant hands over a buffer the caller must free, hence the copy into out first.
    char* text = icalproperty_as_ical_string_r(p);
    std::string out(text);
    icalmemory_free_buffer(text);
    // libical ends the line with a line break, which the expected strings leave out.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

TEST(export_shape, each_block_as_an_event_of_its_span)
{
    test_support::t_tool_world world;
    struct t_case {
        t_record record;
        const char* start;
        const char* end;  // DTEND, or DURATION where the block ends with year 9999
    };
    // Fields of -1 lie below the block's size. Ends are exclusive: the hour from 23:00 on 23 March
    // ends at 00:00 on the 24th, and February of leap year 2028 ends on 1 March. A block ending
    // with 9999 would need year 10000, too long for a four-digit date, so its length is given: 365
    // days or 15 minutes.
    const std::vector<t_case> cases = {
        {{{2027, -1, -1, -1, -1}, "year"}, "DTSTART;VALUE=DATE:20270101", "DTEND;VALUE=DATE:20280101"},
        {{{2028, 2, -1, -1, -1}, "month"}, "DTSTART;VALUE=DATE:20280201", "DTEND;VALUE=DATE:20280301"},
        {{{2027, 12, 31, -1, -1}, "day"}, "DTSTART;VALUE=DATE:20271231", "DTEND;VALUE=DATE:20280101"},
        {{{2027, 3, 23, 23, -1}, "hour"}, "DTSTART:20270323T230000", "DTEND:20270324T000000"},
        {{{2027, 3, 23, 10, 45}, "quarter"}, "DTSTART:20270323T104500", "DTEND:20270323T110000"},
        {{{9999, -1, -1, -1, -1}, "last year"}, "DTSTART;VALUE=DATE:99990101", "DURATION:P365D"},
        {{{9999, 12, 31, 23, 45}, "last quarter"}, "DTSTART:99991231T234500", "DURATION:PT15M"},
        {{{2027, 5, 1, -1, -1}, "caf\xe9 \xc3\xa9t\xc3\xa9"}, "DTSTART;VALUE=DATE:20270501", "DTEND;VALUE=DATE:20270502"},
    };
    std::vector<t_record> records;
    for (const auto& c : cases)
        records.push_back(c.record);
    const std::string text = ical::ical_text(list_of(records), platform::now());
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    std::unique_ptr<icalcomponent, t_component_deleter> calendar(icalparser_parse_string(text.c_str()));
    ASSERT_TRUE(calendar);
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    // Events are matched to cases by position, so this also checks that the export keeps the order
    // of the records.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.text);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(property_text(event, ICAL_DTSTART_PROPERTY), c.start);
        // Searching back from position 0 can match only at the start, so this tells a DURATION
        // line from a DTEND one.
        const bool duration = std::string(c.end).rfind("DURATION", 0) == 0;
        EXPECT_EQ(property_text(event, duration ? ICAL_DURATION_PROPERTY : ICAL_DTEND_PROPERTY), c.end);
        event = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    }
    // Latin-1 where the bytes are no UTF-8, UTF-8 as it is.
    EXPECT_NE(text.find("SUMMARY:caf\xc3\xa9 \xc3\xa9t\xc3\xa9\r\n"), std::string::npos);
}

// UIDs in file order, copied because the tree is freed on return.
std::vector<std::string> uids_of(const std::string& text)
{
    std::vector<std::string> uids;
    std::unique_ptr<icalcomponent, t_component_deleter> calendar(icalparser_parse_string(text.c_str()));
    for (icalcomponent* e = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar.get(), ICAL_VEVENT_COMPONENT))
        uids.push_back(icalcomponent_get_uid(e));
    return uids;
}

TEST(export_shape, a_record_keeps_its_uid_across_exports)
{
    const std::vector<t_record> first = {{{2027, 3, 23, 10, -1}, "a"}, {{2027, 3, 23, 10, -1}, "a"},
                                         {{2027, 3, 23, 10, -1}, "b"}};
    std::vector<std::string> before, after;
    {
        // The inner scope ends this world before the later one is built.
        test_support::t_tool_world world(2027, 1, 10, 9, 0);
        before = uids_of(ical::ical_text(list_of(first), platform::now()));
    }
    {
        // Later, with another record in front: the same three records keep their UIDs.
        test_support::t_tool_world world(2027, 2, 1, 12, 0);
        std::vector<t_record> second = first;
        // Shifts every old record by one place, so a UID made from the position would change.
        second.insert(second.begin(), {{2027, 4, 1, -1, -1}, "new"});
        after = uids_of(ical::ical_text(list_of(second), platform::now()));
    }
    // The sizes are asserted first because the lines below index and offset into both lists.
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), before);
    // Identical records differ by their ordinal; a different text differs.
    EXPECT_NE(before[0], before[1]);
    EXPECT_NE(before[1], before[2]);
}

}  // namespace
