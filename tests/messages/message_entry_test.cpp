/*
 * Checks how entries change a message list, when a record expires and which texts the expiry-days
 * prompt takes. The list tests build their records through enter_message and read them back with
 * contents or find_mess, since a later entry of a key hides the earlier ones without removing
 * them. The expiry tests hand survives a clock of their own, so nothing here depends on a file or
 * the real time.
 */
#include "messages/message_entry.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/error.h"

namespace {

using calendar::t_block_key;
using messages::t_mess_list;

platform::t_date_time at(int y, int m, int d, int h = 0, int min = 0)
{
    return platform::encode_date(y, m, d) + platform::encode_time(h, min, 0, 0);
}

// Keeps order and duplicates, so a comparison also shows where a record stands.
std::vector<std::pair<t_block_key, std::string>> contents(const t_mess_list& list)
{
    std::vector<std::pair<t_block_key, std::string>> out;
    for (int i = 0; i < list.count(); ++i)
        out.emplace_back(list[i].key(), list[i].mess);
    return out;
}

TEST(message_entry, enter_appends_and_an_empty_line_deletes_every_record_of_the_key)
{
    const t_block_key day{1997, 3, 23, -1, -1};
    const t_block_key hour{1997, 3, 23, 10, -1};
    t_mess_list list;
    messages::enter_message(list, day, "one");
    messages::enter_message(list, hour, "inside");
    messages::enter_message(list, day, "one");
    messages::enter_message(list, day, "   ");
    EXPECT_EQ(list.count(), 4);  // the same text twice and blanks alone are all messages

    bool has_inner = false;
    std::string mess;
    // Three records share this key; find_mess gives the last one entered.
    list.find_mess(1997, 3, 23, -1, -1, has_inner, mess);
    EXPECT_EQ(mess, "   ");

    // Only the exact key is matched: the day's three records go, the hour within that day stays.
    messages::enter_message(list, day, "");
    EXPECT_EQ(contents(list), (std::vector<std::pair<t_block_key, std::string>>{{hour, "inside"}}));
    messages::enter_message(list, {1998, -1, -1, -1, -1}, "");  // nothing to delete
    EXPECT_EQ(list.count(), 1);
}

TEST(message_entry, delete_examines_the_record_that_moves_into_place)
{
    const t_block_key k{1997, 3, 23, 10, 15};
    t_mess_list list;
    // Neighbouring records catch a loop that steps on after a removal: with a gone from index 0, b
    // moves to 0, and looking at 1 next would skip it.
    for (const char* text : {"a", "b", "c"})
        messages::enter_message(list, k, text);
    messages::enter_message(list, {1997, 3, 23, 10, 30}, "other");
    messages::enter_message(list, k, "d");
    messages::delete_messages(list, 1997, 3, 23, 10, 15);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0].mess, "other");
}

TEST(message_expiry, a_record_is_dropped_once_its_block_began_expiry_days_ago)
{
    // dropped_from is the first moment at which the record is gone. It counts from the block's
    // start, so the month record goes on 1 + 7 = 8 March, while March still runs.
    struct row { const char* name; t_block_key key; platform::t_date_time dropped_from; };
    const row rows[] = {
        {"day 10 March 1997", {1997, 3, 10, -1, -1}, at(1997, 3, 17)},
        {"hour 10 a.m. of 10 March 1997", {1997, 3, 10, 10, -1}, at(1997, 3, 17, 10)},
        {"month March 1997", {1997, 3, -1, -1, -1}, at(1997, 3, 8)},
        {"year 1997", {1997, -1, -1, -1, -1}, at(1997, 1, 8)},
        {"quarter-hour 10:45", {1997, 3, 10, 10, 45}, at(1997, 3, 17, 10, 45)},
    };
    const double one_minute = 1.0 / (24 * 60);
    for (const row& r : rows) {
        EXPECT_TRUE(messages::survives(r.key, r.dropped_from - one_minute, 7)) << r.name;
        EXPECT_FALSE(messages::survives(r.key, r.dropped_from, 7)) << r.name;
    }
    // With 0 days a block is dropped as soon as it has begun.
    EXPECT_FALSE(messages::survives({1997, 3, 10, -1, -1}, at(1997, 3, 10), 0));
    EXPECT_TRUE(messages::survives({1997, 3, 10, -1, -1}, at(1997, 3, 10) - one_minute, 0));
    // 1997 has no 29 February, so the key has no start to count from.
    EXPECT_THROW(messages::survives({1997, 2, 29, -1, -1}, at(1997, 1, 1), 7), platform::t_error);
}

TEST(message_expiry, expiry_days_prompt_accepts_0_to_60_only)
{
    struct row { const char* text; std::optional<int32_t> value; };
    const row rows[] = {
        {"0", 0}, {"60", 60}, {"7", 7}, {"+5", 5}, {"$3C", 60}, {"0x0A", 10}, {" 9", 9},
        {"61", std::nullopt}, {"-1", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"7 ", std::nullopt}, {"1.5", std::nullopt}, {"99999999999", std::nullopt}, {"$FFFFFFFF", std::nullopt},
    };
    for (const row& r : rows) {
        // 33 is the value of no row, so it shows that a refused text leaves days as it was.
        int32_t days = 33;
        EXPECT_EQ(messages::parse_expiry_days(r.text, days), r.value.has_value()) << '"' << r.text << '"';
        EXPECT_EQ(days, r.value.value_or(33)) << '"' << r.text << '"';
    }
}

}  // namespace
