// The rule of a series: each choice to its RRULE and back, in words, and
// the occurrences the iCalendar engine's recurrence gives for it.
#include <gtest/gtest.h>

#include "calendar/block_time.h"
#include "platform/error.h"
#include "series/occurrence_index.h"
#include "series/series_edit.h"
#include "series/series_expand.h"
#include "series/series_rule.h"
#include "series/series_words.h"

namespace {

using calendar::t_block_key;
using series::t_end_kind;
using series::t_frequency;
using series::t_rule;

// Marks the levels a block does not have: {2027, 2, U, U, U} is a month, and {2027, 1, 4, U, U} a
// day.
constexpr int U = calendar::unset;

platform::t_date_time day(int y, int m, int d) { return platform::encode_date(y, m, d); }

// Weekdays count from 0 for Monday, so {0, 3} is Monday and Thursday. Left empty in a weekly rule,
// they stand for the first block's own day. A rule made here has no end unless until() or times()
// adds one.
t_rule rule(t_frequency f, int interval = 1, std::vector<int> weekdays = {}, bool same_weekday = false)
{
    t_rule r;
    r.frequency = f;
    r.interval = interval;
    r.weekdays = std::move(weekdays);
    r.same_weekday_of_month = same_weekday;
    return r;
}

// Takes the rule by value and returns it, so it can be wrapped around rule(...) inside a table
// row. The day given is the last one on which the series may still fall.
t_rule until(t_rule r, platform::t_date_time d)
{
    r.end = t_end_kind::until;
    r.until = d;
    return r;
}

// The first block counts as one of the n occurrences: the row with a count of 1 has its first
// block and nothing more.
t_rule times(t_rule r, int n)
{
    r.end = t_end_kind::count;
    r.count = n;
    return r;
}

// One row drives the writing, the wording, the reading back and the expansion of a rule, so these
// cannot drift apart unnoticed.
struct t_rule_case {
    // Also becomes part of the test's name, with other signs turned into underscores; two rows
    // must still differ after that.
    const char* name;
    t_block_key first;
    t_rule rule;
    // Compared as exact text when written, so the order of the parts matters. The end of an hour
    // or quarter-hour series carries a time, that of a day series only a date.
    const char* rrule;
    const char* words;
    std::vector<t_block_key> next;  // the first five from the first block's start
};

// 4 Jan 2027 is a Monday; 9 Feb 2027 the second Tuesday of its month.
const std::vector<t_rule_case> rule_cases = {
    {"daily", {2027, 1, 4, U, U}, rule(t_frequency::daily), "FREQ=DAILY", "Every day",
     {{2027, 1, 4, U, U}, {2027, 1, 5, U, U}, {2027, 1, 6, U, U}, {2027, 1, 7, U, U}, {2027, 1, 8, U, U}}},
    {"every third day, five times", {2027, 1, 30, 8, U}, times(rule(t_frequency::daily, 3), 5),
     "FREQ=DAILY;INTERVAL=3;COUNT=5", "Every 3 days, 5 times",
     {{2027, 1, 30, 8, U}, {2027, 2, 2, 8, U}, {2027, 2, 5, 8, U}, {2027, 2, 8, 8, U}, {2027, 2, 11, 8, U}}},
    {"weekly on its own day", {2027, 1, 4, 9, 15}, rule(t_frequency::weekly), "FREQ=WEEKLY;BYDAY=MO",
     "Every week on Monday",
     {{2027, 1, 4, 9, 15}, {2027, 1, 11, 9, 15}, {2027, 1, 18, 9, 15}, {2027, 1, 25, 9, 15}, {2027, 2, 1, 9, 15}}},
    {"weekly on two days until a day", {2027, 1, 4, 9, U}, until(rule(t_frequency::weekly, 1, {0, 3}), day(2027, 6, 30)),
     "FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20270630T235959", "Every week on Monday and Thursday, until 30 Jun 2027",
     {{2027, 1, 4, 9, U}, {2027, 1, 7, 9, U}, {2027, 1, 11, 9, U}, {2027, 1, 14, 9, U}, {2027, 1, 18, 9, U}}},
    {"fortnightly on three days", {2027, 1, 4, U, U}, rule(t_frequency::weekly, 2, {0, 2, 4}),
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR", "Every 2 weeks on Monday, Wednesday and Friday",
     {{2027, 1, 4, U, U}, {2027, 1, 6, U, U}, {2027, 1, 8, U, U}, {2027, 1, 18, U, U}, {2027, 1, 20, U, U}}},
    {"monthly on day 31 skips short months", {2027, 1, 31, U, U}, rule(t_frequency::monthly), "FREQ=MONTHLY",
     "Every month on day 31",
     {{2027, 1, 31, U, U}, {2027, 3, 31, U, U}, {2027, 5, 31, U, U}, {2027, 7, 31, U, U}, {2027, 8, 31, U, U}}},
    {"second Tuesday", {2027, 2, 9, 18, 30}, rule(t_frequency::monthly, 1, {}, true),
     "FREQ=MONTHLY;BYDAY=2TU", "Every month on the second Tuesday",
     {{2027, 2, 9, 18, 30}, {2027, 3, 9, 18, 30}, {2027, 4, 13, 18, 30}, {2027, 5, 11, 18, 30}, {2027, 6, 8, 18, 30}}},
    {"last Friday, a fifth one", {2027, 1, 29, U, U}, until(rule(t_frequency::monthly, 1, {}, true), day(2027, 5, 31)),
     "FREQ=MONTHLY;BYDAY=-1FR;UNTIL=20270531", "Every month on the last Friday, until 31 May 2027",
     {{2027, 1, 29, U, U}, {2027, 2, 26, U, U}, {2027, 3, 26, U, U}, {2027, 4, 30, U, U}, {2027, 5, 28, U, U}}},
    {"a month block every three months", {2027, 2, U, U, U}, rule(t_frequency::monthly, 3),
     "FREQ=MONTHLY;INTERVAL=3", "Every 3 months",
     {{2027, 2, U, U, U}, {2027, 5, U, U, U}, {2027, 8, U, U, U}, {2027, 11, U, U, U}, {2028, 2, U, U, U}}},
    {"yearly on 29 February", {2028, 2, 29, U, U}, rule(t_frequency::yearly), "FREQ=YEARLY",
     "Every year on 29 February",
     {{2028, 2, 29, U, U}, {2032, 2, 29, U, U}, {2036, 2, 29, U, U}, {2040, 2, 29, U, U}, {2044, 2, 29, U, U}}},
    {"a month block every other year, once", {2027, 12, U, U, U}, times(rule(t_frequency::yearly, 2), 1),
     "FREQ=YEARLY;INTERVAL=2;COUNT=1", "Every 2 years in December, once", {{2027, 12, U, U, U}}},
};

class rule_table : public testing::TestWithParam<t_rule_case> {};

TEST_P(rule_table, gives_its_rrule_words_and_occurrences)
{
    const t_rule_case& c = GetParam();
    // The text after << is evaluated only when the check fails, so the optional is read only when
    // it does hold a problem.
    ASSERT_FALSE(series::rule_problem(c.rule, c.first)) << *series::rule_problem(c.rule, c.first);
    EXPECT_EQ(series::rrule_text(c.rule, c.first), c.rrule);
    EXPECT_EQ(series::rule_in_words(c.rule, c.first), c.words);

    // The RRULE reads back as the same rule.
    const auto back = series::rule_of(icalrecurrencetype_from_string(c.rrule), c.first);
    ASSERT_TRUE(back);
    // Some fields depend on the first block. BYDAY=MO, read with a first block on a Monday, must
    // equal the rule that names no weekday, and BYDAY=-1FR must give back the choice of the same
    // weekday in the month.
    EXPECT_EQ(*back, c.rule);

    series::t_series s;
    s.text = "x";
    s.first = c.first;
    s.rule = c.rule;
    std::vector<t_block_key> next;
    // Asking from the first block's own start must include that block. Five are asked for, but a
    // series may end sooner and then gives fewer.
    for (const series::t_occurrence& o : series::next_occurrences(s, calendar::block_start_time(c.first), 5))
        next.push_back(o.key);
    EXPECT_EQ(next, c.next);
}

INSTANTIATE_TEST_SUITE_P(choices, rule_table, testing::ValuesIn(rule_cases),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and commas in the row's name are replaced.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(rule_reading, refuses_forms_it_does_not_write)
{
    // 4 January 2027 is the first Monday of its month, which matters for the forms below that are
    // judged against the first block.
    const t_block_key monday{2027, 1, 4, 9, U};
    // Each of these is a form rule_in_words has no words for, or one that does not fit the first
    // block: BYDAY=3MO asks for the third Monday while the series starts on the first. Refusing is
    // better than reading a near match, because writing that back would change the user's rule.
    for (const char* rrule : {"FREQ=HOURLY", "FREQ=MONTHLY;BYMONTHDAY=1,15", "FREQ=MONTHLY;BYDAY=1MO,3MO",
                              "FREQ=WEEKLY;BYDAY=1MO", "FREQ=YEARLY;BYMONTH=1,7", "FREQ=MONTHLY;BYDAY=3MO",
                              "FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU", "FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=MO",
                              "FREQ=WEEKLY;BYDAY=MO,MO", "FREQ=DAILY;INTERVAL=5000"})
        EXPECT_FALSE(series::rule_of(icalrecurrencetype_from_string(rrule), monday)) << rrule;
}

TEST(rule_problems, keep_rules_to_what_the_block_allows)
{
    // A month has no weekday, so neither a weekly rule nor one on the same weekday of the month
    // can apply to it. The check after these shows that a year block cannot repeat even yearly.
    const t_block_key month{2027, 3, U, U, U};
    EXPECT_TRUE(series::rule_problem(rule(t_frequency::weekly), month));
    EXPECT_TRUE(series::rule_problem(rule(t_frequency::monthly, 1, {}, true), month));
    EXPECT_TRUE(series::rule_problem(rule(t_frequency::yearly), {2027, U, U, U, U}));
    EXPECT_TRUE(series::rule_problem(rule(t_frequency::daily, 0), {2027, 3, 1, U, U}));
    EXPECT_TRUE(series::rule_problem(times(rule(t_frequency::daily), 0), {2027, 3, 1, U, U}));
    // The end is compared by day. 28 February lies before the first block and is refused, while 1
    // March is accepted below although that block starts at 23:45, long after the midnight the end
    // is stored as.
    EXPECT_TRUE(series::rule_problem(until(rule(t_frequency::daily), day(2027, 2, 28)), {2027, 3, 1, U, U}));
    EXPECT_FALSE(series::rule_problem(until(rule(t_frequency::daily), day(2027, 3, 1)), {2027, 3, 1, 23, 45}));
}

// A weekly series made on a day it does not fall on starts on its next chosen day.
TEST(series_edit, a_weekly_first_block_moves_to_a_chosen_day)
{
    series::t_series_book book;
    series::t_series s;
    s.text = "Gym";
    // The rule has only Monday and Thursday, so the next chosen day from here is Thursday 7
    // January.
    s.first = {2027, 1, 5, 18, U};  // a Tuesday
    s.rule = rule(t_frequency::weekly, 1, {0, 3});
    // Refers to the series as stored in the book, with its first block moved; the local one was
    // given without a UID, and the stored one has to have one.
    const series::t_series& put = series::put_series(book, s);
    EXPECT_EQ(put.first, (t_block_key{2027, 1, 7, 18, U}));
    EXPECT_FALSE(put.uid.empty());
}

TEST(series_edit, refuses_texts_the_file_cannot_keep)
{
    series::t_series_book book;
    series::t_series s;
    s.first = {2027, 1, 4, U, U};
    s.rule = rule(t_frequency::daily);
    // Nothing to show, a lone byte that is not valid UTF-8, and a carriage return inside the text.
    for (const char* text : {"", "caf\xe9", "a\rb"}) {
        s.text = text;
        EXPECT_THROW(series::put_series(book, s), platform::t_error) << text;
    }
    // The text is checked before the book is touched, so a refused series leaves nothing behind.
    EXPECT_TRUE(book.series.empty());
}

// In January 2027 this falls on the 4th, 11th, 18th and 25th at 9:00, the dates the tests below
// work with. The short UID is the name by which they find it in a book.
series::t_series weekly_monday(t_rule r = rule(t_frequency::weekly))
{
    series::t_series s;
    s.uid = "w";
    s.text = "Team";
    s.first = {2027, 1, 4, 9, U};
    s.rule = std::move(r);
    return s;
}

// Gives the day and text of each occurrence, with overrides and left-out blocks already applied.
// The range stops at midnight on 1 February, so the occurrence at 9:00 on that Monday is not in
// it.
std::vector<std::string> texts_in_january(const series::t_series& s)
{
    std::vector<std::string> out;
    for (const series::t_occurrence& o : series::occurrences_in(s, day(2027, 1, 1), day(2027, 2, 1)))
        out.push_back(std::to_string(o.key.day) + " " + o.text);
    return out;
}

TEST(series_edit, one_occurrence_changed_or_left_out)
{
    series::t_series s = weekly_monday();
    series::change_this_one(s, {2027, 1, 11, 9, U}, "Team, room 4");
    series::delete_this_one(s, {2027, 1, 18, 9, U});
    EXPECT_EQ(texts_in_january(s), (std::vector<std::string>{"4 Team", "11 Team, room 4", "25 Team"}));
    // The series' own text again is no override.
    series::change_this_one(s, {2027, 1, 11, 9, U}, "Team");
    // Storing an equal text would tie that day to the old wording the next time the whole series
    // is changed.
    EXPECT_TRUE(s.own_texts.empty());
    // A new text for every one does not bring back the 18th, which stays left out.
    series::change_every_one(s, {2027, 1, 4, 9, U}, "Stand-up");
    EXPECT_EQ(texts_in_january(s), (std::vector<std::string>{"4 Stand-up", "11 Stand-up", "25 Stand-up"}));
}

TEST(series_edit, this_and_later_ends_the_series_before_it)
{
    series::t_series_book book;
    book.series.push_back(weekly_monday());
    // Lies after the cut made below, so it must go together with the occurrence it belongs to.
    series::change_this_one(book.series[0], {2027, 1, 25, 9, U}, "later override");
    series::delete_this_and_later(book, "w", {2027, 1, 18, 9, U});
    const series::t_series& s = book.series[0];
    EXPECT_EQ(texts_in_january(s), (std::vector<std::string>{"4 Team", "11 Team"}));
    EXPECT_EQ(s.rule.end, t_end_kind::until);
    // The cut at the 18th becomes an end on the day before. No occurrence falls on the 17th
    // itself, so the last block of the rule is the one on the 11th.
    EXPECT_EQ(s.rule.until, day(2027, 1, 17));
    EXPECT_TRUE(s.own_texts.empty());
    EXPECT_EQ(series::last_rule_block(s), (t_block_key{2027, 1, 11, 9, U}));
    // At the first occurrence the series goes.
    series::delete_this_and_later(book, "w", {2027, 1, 4, 9, U});
    // Nothing comes before the first occurrence, so the series is removed instead of being kept
    // with an end before its start.
    EXPECT_TRUE(book.series.empty());
}

TEST(series_edit, this_and_later_never_lengthens_a_counted_series)
{
    series::t_series_book book;
    // With a count of 2 the series ends on 11 January. Replacing the count by an end on 24
    // January, the day before the block named below, would add the 18th, so the count has to stay
    // in force.
    book.series.push_back(weekly_monday(times(rule(t_frequency::weekly), 2)));
    series::delete_this_and_later(book, "w", {2027, 1, 25, 9, U});
    EXPECT_EQ(texts_in_january(book.series[0]), (std::vector<std::string>{"4 Team", "11 Team"}));
}

TEST(series_edit, log_texts_say_what_changed)
{
    // Two spaces part the message's text from the bracket. With an empty text they remain at the
    // front, as the second check shows.
    EXPECT_EQ(series::log_text(series::t_change::made, "Team", "Every week on Monday"),
              "Team  [repeats: Every week on Monday]");
    EXPECT_EQ(series::log_text(series::t_change::deleted_later, ""),
              "  [deleted: this and the later ones of a repeating message]");
}

TEST(occurrence_index, keeps_the_view_span_by_block)
{
    series::t_series_book book;
    book.series.push_back(weekly_monday());
    // Shares the block at 9:00 on 4 January with the weekly series and has one more on the 5th, so
    // it does not reach the 11th.
    series::t_series other = weekly_monday(times(rule(t_frequency::daily), 2));
    other.uid = "d";
    other.text = "Daily";
    book.series.push_back(other);
    series::delete_this_one(book.series[0], {2027, 1, 11, 9, U});

    series::t_occurrence_index index;
    // The span begins with the year of the given day and covers four years. Its end, 1 January
    // 2031, is itself outside.
    const series::t_span span = series::view_span(day(2027, 6, 1));
    EXPECT_EQ(span.from, day(2027, 1, 1));
    EXPECT_EQ(span.to, day(2031, 1, 1));
    // The index holds what the book gave for this span at the time of the call, so the left-out
    // block has to be set before it.
    index.rebuild(book, span.from, span.to);

    bool inner = false;
    std::string text;
    index.texts().find_mess(2027, 1, 4, 9, U, inner, text);
    EXPECT_EQ(text, "Team; Daily");  // two series on one block, in the book's order
    ASSERT_TRUE(index.at({2027, 1, 4, 9, U}));
    // When series share a block, at() gives the later one in the book's order, while the texts
    // show both.
    EXPECT_EQ(index.at({2027, 1, 4, 9, U})->uid, "d");
    index.texts().find_mess(2027, 1, 11, 9, U, inner, text);
    EXPECT_EQ(text, "");
    // The only occurrence on this block was left out, so there is neither a text nor a series to
    // find.
    EXPECT_FALSE(index.at({2027, 1, 11, 9, U}));
    index.texts().find_mess(2027, 1, 11, U, U, inner, text);
    // Asked for the whole day, inner tells whether something lies at a finer level within it. The
    // left-out hour must not count there either.
    EXPECT_FALSE(inner);
    index.texts().find_mess(2030, 12, U, U, U, inner, text);
    EXPECT_TRUE(inner);  // the weekly series goes on to the end of the span
    index.texts().find_mess(2031, 1, U, U, U, inner, text);
    // The series has no end, but the index was built only up to the start of 2031.
    EXPECT_FALSE(inner);
}

}  // namespace
