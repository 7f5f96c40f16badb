/*
 * Checks how a message list answers lookups by a five-part key of year, month, day, hour and
 * quarter-hour, where -1 stands for an unset part. find() asks the list under test, scan() works
 * out the same answer by walking over the records, and agrees_with_scan() compares the two over
 * the keys that queries_for() draws from the list. The first tests state the expected answers by
 * hand; the last one makes random changes and compares after most of them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "messages/mess_list.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "platform/error.h"

using namespace messages;

namespace {

// The elements of an initializer list are const, so each record is copied into an object of its
// own, which the list then takes over.
t_mess_list list_of(std::initializer_list<t_list_itm> items)
{
    t_mess_list list;
    for (const t_list_itm& i : items)
        list.add(std::make_unique<t_list_itm>(i));
    return list;
}

// own is set by scan() alone and stays false in what find() returns.
struct t_found {
    bool has_inner;
    std::string mess;
    bool own = false;  // a record has exactly the key (its text may be empty)
};

t_found find(const t_mess_list& list, t_block_key k)
{
    // The outputs start with wrong values, so a lookup that leaves either of them untouched on a
    // miss shows up as a true mark or the text "stale".
    t_found f{true, "stale"};
    list.find_mess(k.yr, k.mth, k.day, k.hr, k.qtr_hr, f.has_inner, f.mess);
    return f;
}

// The lookup as the list's contract states it, one pass over every record:
// the last record of exactly the key gives the text; a record lying in a
// finer block strictly inside the queried one (same components down to the
// query's finest set one above the quarter-hour) sets the mark.
t_found scan(const t_mess_list& list, const t_block_key& q)
{
    // Only the one unset value counts as missing: -2 or the smallest int is a component like any
    // other.
    const auto set = [](int32_t c) { return c != calendar::unset; };
    t_found f{false, ""};
    for (int i = 0; i < list.count(); ++i) {
        const t_list_itm& r = list[i];
        // A record of the key itself gives the text and is kept from setting the mark. Later ones
        // overwrite earlier ones, so "a", "b" and "c" under one key leave "c", and an empty last
        // text leaves "".
        if (r.key() == q) {
            f.mess = r.mess;
            f.own = true;
            continue;
        }
        // A quarter-hour is the finest block, so nothing can lie inside it.
        if (set(q.qtr_hr))
            continue;
        bool inside = false;
        // The finest component set in the query picks the branch, and the coarser ones are
        // compared as they stand, gaps included. For {2027, 3, -1, 10, -1} the hour branch runs,
        // the day matches as -1 == -1, and a record {2027, 3, -1, 10, 15} is inside. A query with
        // nothing set takes no branch and gets no mark.
        if (set(q.hr))
            inside = r.yr == q.yr && r.mth == q.mth && r.day == q.day && r.hr == q.hr && set(r.qtr_hr);
        else if (set(q.day))
            inside = r.yr == q.yr && r.mth == q.mth && r.day == q.day && (set(r.hr) || set(r.qtr_hr));
        else if (set(q.mth))
            inside = r.yr == q.yr && r.mth == q.mth && (set(r.day) || set(r.hr) || set(r.qtr_hr));
        else if (set(q.yr))
            inside = r.yr == q.yr && (set(r.mth) || set(r.day) || set(r.hr) || set(r.qtr_hr));
        f.has_inner |= inside;
    }
    return f;
}

// Keys no calendar has, or with gaps, that a hand-edited file may hold.
const t_block_key odd_keys[] = {
    {2027, 3, -1, 10, -1}, {2027, 3, -1, 10, 15}, {2027, -1, 5, -1, -1}, {2027, -1, -1, -1, 15},
    {-1, 3, -1, -1, -1},   {-1, -1, -1, 10, -1},  {-1, 3, 5, -1, -1},    {2027, 13, 32, 24, 60},
    {2027, 0, 0, 0, 0},    {0, 0, 0, 0, 0},       {-2, -2, -2, -2, -2},  {-2, -2, -2, -2, -1},
    {INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN}, {INT_MAX, -1, -1, -1, -1}, {-1, -1, -1, -1, -1},
};

// What a query set should hold for a list: every record's key, every block
// around it (and the same with one component nudged), and the odd keys.
std::vector<t_block_key> queries_for(const t_mess_list& list)
{
    // The next value, where there is one: the odd keys hold the largest int.
    const auto next = [](int32_t v) { return v == INT_MAX ? v : v + 1; };
    // Records often share enclosing blocks, so the set drops repeated keys. The tuple supplies the
    // ordering that the set needs.
    std::set<std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>> keys;
    const auto add = [&keys](const t_block_key& k) { keys.insert({k.yr, k.mth, k.day, k.hr, k.qtr_hr}); };
    for (const t_block_key& k : odd_keys)
        add(k);
    // For a record {2027, 3, 5, 10, 15} this adds the key itself, its year, month, day and hour
    // with the rest unset, the gapped {2027, 3, -1, 10, -1}, and two neighbours the record does
    // not lie in: 6 March 2027 and March 2028.
    for (int i = 0; i < list.count(); ++i) {
        const t_block_key k = list[i].key();
        add(k);
        add({k.yr, -1, -1, -1, -1});
        add({k.yr, k.mth, -1, -1, -1});
        add({k.yr, k.mth, k.day, -1, -1});
        add({k.yr, k.mth, k.day, k.hr, -1});
        add({k.yr, k.mth, -1, k.hr, -1});
        add({k.yr, k.mth, next(k.day), -1, -1});
        add({next(k.yr), k.mth, -1, -1, -1});
    }
    std::vector<t_block_key> out;
    for (const auto& [y, m, d, h, q] : keys)
        out.push_back({y, m, d, h, q});
    return out;
}

// Every query gives through the list's lookup what the scan gives.
::testing::AssertionResult agrees_with_scan(const t_mess_list& list)
{
    for (const t_block_key& q : queries_for(list)) {
        const t_found got = find(list, q), want = scan(list, q);
        if (got.mess != want.mess || got.has_inner != want.has_inner)
            return ::testing::AssertionFailure()
                   << "key (" << q.yr << ", " << q.mth << ", " << q.day << ", " << q.hr << ", " << q.qtr_hr
                   << "): lookup gives \"" << got.mess << "\" inner " << got.has_inner << ", the scan \""
                   << want.mess << "\" inner " << want.has_inner;
        // The display pass's lookup, which views the record's text instead of copying it.
        const t_mess_list::t_found viewed = list.find(q);
        // The pointer tells a missing record from one with an empty text, which the copying lookup
        // returns alike as "". It must be non-null exactly when the scan saw a record of the key,
        // and only then is the text compared.
        if ((viewed.mess != nullptr) != want.own || (viewed.mess && *viewed.mess != want.mess) ||
            viewed.has_inner != want.has_inner)
            return ::testing::AssertionFailure()
                   << "key (" << q.yr << ", " << q.mth << ", " << q.day << ", " << q.hr << ", " << q.qtr_hr
                   << "): the viewing lookup gives " << (viewed.mess ? "\"" + *viewed.mess + "\"" : "no record")
                   << " inner " << viewed.has_inner << ", the scan \"" << want.mess << "\" own " << want.own;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(FindMess, EmptyListGivesNothingAndResetsTheOutputs)
{
    const t_mess_list list;
    const t_found f = find(list, {1997, 3, 23, -1, -1});
    EXPECT_FALSE(f.has_inner);
    EXPECT_EQ(f.mess, "");
}

TEST(FindMess, LastRecordOfAKeyWins)
{
    const t_mess_list list = list_of({{"first", 1997, 3, 23, -1, -1}, {"other", 1997, 3, 24, -1, -1},
                                      {"second", 1997, 3, 23, -1, -1}});
    EXPECT_EQ(find(list, {1997, 3, 23, -1, -1}).mess, "second");
}

TEST(FindMess, InnerMessagesMarkEveryEnclosingBlockButNotTheOwnOne)
{
    struct t_case {
        const char* name;
        t_list_itm record;
        t_block_key query;
        bool has_inner;
        const char* mess;
    };
    // Each list holds just the one record, so the mark and the text can come from nowhere else.
    // The quarter-hour 10:15 marks its year, month, day and hour, but not itself, 10:30 or the
    // hour 11.
    const t_case cases[] = {
        {"quarter-hour inside year", {"q", 1997, 3, 23, 10, 15}, {1997, -1, -1, -1, -1}, true, ""},
        {"quarter-hour inside month", {"q", 1997, 3, 23, 10, 15}, {1997, 3, -1, -1, -1}, true, ""},
        {"quarter-hour inside day", {"q", 1997, 3, 23, 10, 15}, {1997, 3, 23, -1, -1}, true, ""},
        {"quarter-hour inside hour", {"q", 1997, 3, 23, 10, 15}, {1997, 3, 23, 10, -1}, true, ""},
        {"quarter-hour itself", {"q", 1997, 3, 23, 10, 15}, {1997, 3, 23, 10, 15}, false, "q"},
        {"other quarter of the hour", {"q", 1997, 3, 23, 10, 15}, {1997, 3, 23, 10, 30}, false, ""},
        {"other hour", {"q", 1997, 3, 23, 10, 15}, {1997, 3, 23, 11, -1}, false, ""},
        {"day itself", {"d", 1997, 3, 23, -1, -1}, {1997, 3, 23, -1, -1}, false, "d"},
        {"day inside month", {"d", 1997, 3, 23, -1, -1}, {1997, 3, -1, -1, -1}, true, ""},
        {"day inside year", {"d", 1997, 3, 23, -1, -1}, {1997, -1, -1, -1, -1}, true, ""},
        {"same month next year", {"d", 1998, 3, 23, -1, -1}, {1997, 3, -1, -1, -1}, false, ""},
        {"year's own record", {"y", 1997, -1, -1, -1, -1}, {1997, -1, -1, -1, -1}, false, "y"},
        {"month inside year", {"m", 1997, 4, -1, -1, -1}, {1997, -1, -1, -1, -1}, true, ""},
        {"hour inside day", {"h", 1997, 3, 23, 9, -1}, {1997, 3, 23, -1, -1}, true, ""},
        {"all-unset query tests nothing", {"q", 1997, 3, 23, 10, 15}, {-1, -1, -1, -1, -1}, false, ""},
    };
    for (const t_case& c : cases) {
        const t_mess_list list = list_of({c.record});
        const t_found f = find(list, c.query);
        EXPECT_EQ(f.has_inner, c.has_inner) << c.name;
        EXPECT_EQ(f.mess, c.mess) << c.name;
    }
}

TEST(FindMess, OwnMessageAndInnerMarkTogether)
{
    const t_mess_list list = list_of({{"day", 1997, 3, 23, -1, -1}, {"hour", 1997, 3, 23, 10, -1}});
    const t_found f = find(list, {1997, 3, 23, -1, -1});
    EXPECT_TRUE(f.has_inner);
    EXPECT_EQ(f.mess, "day");
}

TEST(FindMess, KeysWithGapsAndOutOfRangeValuesAnswerAsTheScan)
{
    struct t_case {
        const char* name;
        std::vector<t_list_itm> records;
        t_block_key query;
        bool has_inner;
        const char* mess;
    };
    // Enclosing goes by the query's finest set component. {2027, 3, -1, 10, -1} lies inside March
    // 2027, whose day is unset, but not inside 10 March, because its day is -1 and not 10.
    const t_case cases[] = {
        {"hour of a day-less month: its quarter-hour is inside",
         {{"q", 2027, 3, -1, 10, 15}}, {2027, 3, -1, 10, -1}, true, ""},
        {"the gap key itself", {{"g", 2027, 3, -1, 10, -1}}, {2027, 3, -1, 10, -1}, false, "g"},
        {"a day-less hour lies inside its month", {{"g", 2027, 3, -1, 10, -1}}, {2027, 3, -1, -1, -1}, true, ""},
        {"but not inside any day of it", {{"g", 2027, 3, -1, 10, -1}}, {2027, 3, 10, -1, -1}, false, ""},
        {"a month-less day lies inside its year", {{"d", 2027, -1, 5, -1, -1}}, {2027, -1, -1, -1, -1}, true, ""},
        {"a month-less day's own query", {{"d", 2027, -1, 5, -1, -1}}, {2027, -1, 5, -1, -1}, false, "d"},
        {"a quarter-hour alone under its year", {{"q", 2027, -1, -1, -1, 15}}, {2027, -1, -1, -1, -1}, true, ""},
        {"a year-less key has no year around it", {{"m", -1, 3, 5, -1, -1}}, {-1, -1, -1, -1, -1}, false, ""},
        {"a year-less month still encloses its day", {{"m", -1, 3, 5, -1, -1}}, {-1, 3, -1, -1, -1}, true, ""},
        {"out of range: the hour encloses the 60th minute",
         {{"o", 2027, 13, 32, 24, 60}}, {2027, 13, 32, 24, -1}, true, ""},
        {"out of range: the key itself", {{"o", 2027, 13, 32, 24, 60}}, {2027, 13, 32, 24, 60}, false, "o"},
        {"-2 counts as set", {{"n", -2, -2, -2, -2, -2}}, {-2, -2, -2, -2, -1}, true, ""},
        {"-2 is not unset", {{"n", -2, -2, -2, -2, -1}}, {-2, -2, -2, -1, -1}, true, ""},
        {"extreme values", {{"x", INT_MIN, INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
         {INT_MIN, INT_MAX, INT_MIN, INT_MAX, -1}, true, ""},
        {"duplicates: the newest wins",
         {{"a", 2027, 3, -1, 10, -1}, {"b", 2027, 3, -1, 10, -1}, {"c", 2027, 3, -1, 10, -1}},
         {2027, 3, -1, 10, -1}, false, "c"},
        {"an empty newest text hides an older one",
         {{"a", 2027, 3, 5, -1, -1}, {"", 2027, 3, 5, -1, -1}}, {2027, 3, 5, -1, -1}, false, ""},
    };
    for (const t_case& c : cases) {
        t_mess_list list;
        for (const t_list_itm& r : c.records)
            list.add(std::make_unique<t_list_itm>(r));
        const t_found f = find(list, c.query);
        EXPECT_EQ(f.has_inner, c.has_inner) << c.name;
        EXPECT_EQ(f.mess, c.mess) << c.name;
        // Goes beyond the query of the case: the neighbouring blocks and the odd keys must agree
        // with the scan as well.
        EXPECT_TRUE(agrees_with_scan(list)) << c.name;
    }
}

TEST(FindMess, RemovingRecordsGivesTheNextNewestAndClearsTheMark)
{
    // The positions shift with each removal: [a, hour, b, c] becomes [a, hour, b], then [hour, b],
    // then [b]. The lookups in between make sure that a removal is also noticed after the list has
    // already answered for the same key.
    t_mess_list list = list_of({{"a", 2027, 3, 5, -1, -1}, {"hour", 2027, 3, 5, 9, -1}, {"b", 2027, 3, 5, -1, -1},
                                {"c", 2027, 3, 5, -1, -1}});
    list.remove_at(3);  // the newest
    EXPECT_EQ(find(list, {2027, 3, 5, -1, -1}).mess, "b");
    list.remove_at(0);  // an older one: the newest stays
    EXPECT_EQ(find(list, {2027, 3, 5, -1, -1}).mess, "b");
    EXPECT_TRUE(find(list, {2027, 3, 5, -1, -1}).has_inner);
    list.remove_at(0);  // the only record inside the day
    EXPECT_FALSE(find(list, {2027, 3, 5, -1, -1}).has_inner);
    EXPECT_TRUE(find(list, {2027, 3, -1, -1, -1}).has_inner);  // the day itself lies in the month
    // Deletes by key, not by position. It takes the last record, so the marks of the month and the
    // year must go with it.
    messages::delete_messages(list, 2027, 3, 5, -1, -1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(find(list, {2027, 3, 5, -1, -1}).mess, "");
    EXPECT_FALSE(find(list, {2027, 3, -1, -1, -1}).has_inner);
    EXPECT_FALSE(find(list, {2027, -1, -1, -1, -1}).has_inner);
}

// Random changes of every kind the program makes (entering, deleting,
// removing, loading with expiry, replacing the list), over keys with
// duplicates, gaps and values out of range; after each the lookup of
// every interesting key must give what the scan gives.
TEST(FindMess, TheIndexFollowsEveryChangeOfTheList)
{
    // A fixed seed gives the same generator output on each run, so a failing round and step can be
    // repeated with the same standard library; the distribution in pick() may differ between
    // libraries.
    std::mt19937 random(20261222);
    const auto pick = [&random](std::initializer_list<int32_t> values) {
        return *(values.begin() + std::uniform_int_distribution<size_t>(0, values.size() - 1)(random));
    };
    const auto random_key = [&]() -> t_block_key {
        if (random() % 8 == 0)
            return odd_keys[random() % std::size(odd_keys)];
        return {pick({2026, 2027, 2028}), pick({-1, 1, 3, 12}), pick({-1, 1, 5, 28}), pick({-1, 0, 10, 23}),
                pick({-1, 0, 15, 45})};
    };
    // Keys that are calendar moments, for the records a file load reads.
    const auto moment_key = [&]() -> t_block_key {
        // A finer part is drawn only when the next coarser one is set, so the key has no gaps:
        // without a month, the day, hour and quarter-hour stay -1 too.
        t_block_key k{pick({2026, 2027}), -1, -1, -1, -1};
        if (random() % 4) k.mth = pick({1, 3, 12});
        if (k.mth != -1 && random() % 4) k.day = pick({1, 5, 28});
        if (k.day != -1 && random() % 3) k.hr = pick({0, 10, 23});
        if (k.hr != -1 && random() % 2) k.qtr_hr = pick({0, 15, 45});
        return k;
    };
    for (int round = 0; round < 40; ++round) {
        t_mess_list list;
        for (int step = 0; step < 60; ++step) {
            // 0 to 4 add a record, so about half of the steps grow the list by one. 5 and 6 need a
            // record to work on, and on an empty list they fall through to the last branch and
            // load a file instead.
            const int what = int(random() % 10);
            // The step number gives duplicates of one key different texts, so that picking the
            // wrong one is noticed.
            const std::string text = std::string("m").append(std::to_string(step));
            if (what < 5) {
                const t_block_key k = random_key();
                list.add(std::make_unique<t_list_itm>(text, k.yr, k.mth, k.day, k.hr, k.qtr_hr));
            } else if (what == 5 && list.count() > 0) {
                list.remove_at(int(random() % unsigned(list.count())));
            } else if (what == 6 && list.count() > 0) {
                // Deleting at a block that has records, as an empty edit line does.
                messages::enter_message(list, list[int(random() % unsigned(list.count()))].key(), "");
            } else if (what == 7) {
                messages::enter_message(list, random_key(), text);
            } else if (what == 8) {
                t_mess_list moved = std::move(list);
                list = std::move(moved);
            } else {
                // A file of moment keys, loaded as the program does, with some
                // records expired.
                t_mess_list file;
                for (int i = 0; i < 30; ++i) {
                    const t_block_key k = moment_key();
                    file.add(std::make_unique<t_list_itm>(std::string("f").append(std::to_string(i)), k.yr, k.mth, k.day, k.hr,
                                                          k.qtr_hr));
                }
                // The records go out as file text and are read back with 10 January 2027 as the
                // date. The keys lie in 2026 and 2027, so they fall on both sides of it.
                auto read = messages::read_message_text(messages::message_file_text(file), 3,
                                                        platform::encode_date(2027, 1, 10));
                ASSERT_FALSE(read.error);
                list = std::move(read.mess_list);
            }
            // Looking up makes the index; a few changes land before it exists.
            if (random() % 4 == 0)
                continue;
            ASSERT_TRUE(agrees_with_scan(list)) << "round " << round << " step " << step;
        }
        // The last step may have skipped its comparison, so the round ends with one in any case.
        ASSERT_TRUE(agrees_with_scan(list)) << "round " << round;
    }
}
