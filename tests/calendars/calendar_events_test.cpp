// The events by block: what a block holds at each level, and the order.
#include <gtest/gtest.h>

#include "calendars/calendar_events.h"

namespace {

using namespace calendars;

// Builds an event on a block; -1 in a field means that the block is larger than that level, so an
// hour of -1 makes a whole day.
t_event at(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr, const char* text, double start = 0)
{
    return {{yr, mth, day, hr, qtr}, start, text};
}

TEST(calendar_events, a_block_holds_itself_and_what_lies_inside_it)
{
    // The events are given out of order, all with start 0, so the order expected below comes from
    // their blocks alone.
    const t_calendar_events events({
        at(2027, 3, 23, 10, 15, "quarter"),
        at(2027, 3, 23, -1, -1, "day"),
        at(2027, -1, -1, -1, -1, "year"),
        at(2027, 3, -1, -1, -1, "month"),
        at(2027, 12, 31, 23, 45, "last quarter of the year"),
        at(2028, 1, 1, -1, -1, "next year"),
        at(2027, 3, 24, -1, -1, "next day"),
        at(2027, 3, 23, 11, -1, "next hour"),
    });
    const auto texts = [&](calendar::t_block_key key) {
        std::vector<std::string> out;
        for (const t_event& e : events.in_block(key))
            out.push_back(e.text);
        return out;
    };
    using v = std::vector<std::string>;
    // Seven of the eight: only the event of 2028 falls outside.
    EXPECT_EQ(texts({2027, -1, -1, -1, -1}).size(), 7u);
    // A larger block comes before those inside it, as -1 sorts below every real number. The year's
    // own event is absent, because a block does not hold what encloses it.
    EXPECT_EQ(texts({2027, 3, -1, -1, -1}), (v{"month", "day", "quarter", "next hour", "next day"}));
    EXPECT_EQ(texts({2027, 3, 23, -1, -1}), (v{"day", "quarter", "next hour"}));
    EXPECT_EQ(texts({2027, 3, 23, 10, -1}), (v{"quarter"}));
    EXPECT_EQ(texts({2027, 3, 23, 10, 15}), (v{"quarter"}));
    EXPECT_EQ(texts({2027, 3, 23, 10, 0}), v{});
    EXPECT_EQ(texts({2027, 12, -1, -1, -1}), (v{"last quarter of the year"}));
    EXPECT_EQ(texts({2026, -1, -1, -1, -1}), v{});
    EXPECT_TRUE(events.any_in({2028, 1, -1, -1, -1}));
    EXPECT_FALSE(events.any_in({2028, 2, -1, -1, -1}));
}

TEST(calendar_events, events_on_one_block_keep_the_order_of_their_starts)
{
    // Both blocks are equal and the later start is given first, so only sorting by start can put
    // "early" in front.
    const t_calendar_events events({at(2027, 5, 1, -1, -1, "late", 2.0), at(2027, 5, 1, -1, -1, "early", 1.0)});
    // This must stop the test on failure, because the next line indexes the result.
    ASSERT_EQ(events.in_block({2027, 5, 1, -1, -1}).size(), 2u);
    EXPECT_EQ(events.in_block({2027, 5, 1, -1, -1})[0].text, "early");
}

}  // namespace
