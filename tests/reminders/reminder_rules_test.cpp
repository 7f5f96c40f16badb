// When each level's reminder falls due, how long a missed one stays of use,
// what the book gives after entries, deletions, changes and clock moves, and
// where the window finds a reminded block.
#include <filesystem>

#include <gtest/gtest.h>

#include "calendar/block_place.h"
#include "messages/mess_list.h"
#include "navigation/block_place.h"
#include "reminders/reminder_book.h"
#include "reminders/reminder_rules.h"

namespace {

using calendar::t_block_key;
using calendar::unset;
using platform::t_date_time;

// A moment is one number in which a day counts 1 and the time of day is a fraction of it, so date
// and time can simply be added. 9:50 adds 590/1440 to its day.
t_date_time at(int y, int mo, int d, int h = 0, int mi = 0)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

constexpr double minute = 1.0 / (24 * 60);

// The list takes ownership of the new item. Levels the key leaves unset are passed on as they are,
// so one helper serves day, hour and quarter-hour messages.
void add(messages::t_mess_list& list, const t_block_key& k, const std::string& text)
{
    list.add(std::make_unique<messages::t_list_itm>(text, k.yr, k.mth, k.day, k.hr, k.qtr_hr));
}

TEST(reminder_rules, each_level_falls_due_at_its_own_moment)
{
    struct row {
        const char* name;
        t_block_key key;
        int minutes_before;
        // No value means that the key gets no reminder at all, as opposed to one that is due at
        // once.
        std::optional<t_date_time> due;
    };
    // The minutes are held between 0 and 1440. For the hour at 0:00 on 1 April, 5000 is used as
    // 1440 and gives 31 March 0:00, while -5 is used as 0 and gives 1 April 0:00. A day block does
    // not use them: it falls due at its own midnight.
    const row rows[] = {
        {"a year has none", {2027, unset, unset, unset, unset}, 10, std::nullopt},
        {"a month has none", {2027, 3, unset, unset, unset}, 10, std::nullopt},
        {"a day at its start, whatever the minutes", {2027, 3, 23, unset, unset}, 10, at(2027, 3, 23)},
        {"an hour the minutes before", {2027, 3, 23, 10, unset}, 10, at(2027, 3, 23, 9, 50)},
        {"a quarter-hour the minutes before", {2027, 3, 23, 10, 45}, 10, at(2027, 3, 23, 10, 35)},
        {"0 minutes: at the start", {2027, 3, 23, 10, 15}, 0, at(2027, 3, 23, 10, 15)},
        {"a whole day before, across the month", {2027, 4, 1, 0, 0}, 1440, at(2027, 3, 31)},
        {"more than a day is used as a day", {2027, 4, 1, 0, unset}, 5000, at(2027, 3, 31)},
        {"fewer than none is used as none", {2027, 4, 1, 0, unset}, -5, at(2027, 4, 1)},
        {"no calendar day", {2027, 2, 30, 10, unset}, 10, std::nullopt},
        {"a gap in the key", {2027, unset, 3, 10, unset}, 10, std::nullopt},
        {"a quarter-hour that starts none", {2027, 3, 23, 10, 7}, 10, std::nullopt},
    };
    for (const row& r : rows) {
        const auto reminder = reminders::reminder_of(r.key, "text", r.minutes_before);
        // Has to stop the test on a mismatch, because the line below reads the reminder whenever
        // the row expects one.
        ASSERT_EQ(reminder.has_value(), r.due.has_value()) << r.name;
        if (r.due) {
            // Subtracting minutes from a day number leaves rounding errors, so the moments are
            // compared within 1e-9 of a day, which is less than a tenth of a millisecond.
            EXPECT_NEAR(reminder->due, *r.due, 1e-9) << r.name;
        }
    }
}

TEST(reminder_rules, a_missed_reminder_stays_of_use_while_it_helps)
{
    // All three keys are real calendar blocks, so reminder_of gives a value and can be
    // dereferenced directly.
    const auto hour = *reminders::reminder_of({2027, 3, 23, 10, unset}, "hour", 10);           // due 9:50
    const auto early = *reminders::reminder_of({2027, 3, 23, 10, unset}, "early", 1440);       // due 22 Mar 10:00
    const auto day = *reminders::reminder_of({2027, 3, 23, unset, unset}, "day", 10);          // due 0:00
    struct row {
        const char* name;
        // A reference to one of the three reminders above, which outlive the table.
        const reminders::t_reminder& r;
        t_date_time now;
        bool of_use;
    };
    // A reminder is of use from its due moment up to, but not including, the end of its block: the
    // one for 10:00 serves from 9:50 and stops at exactly 11:00. One given a day early also stops
    // when its block begins, being 24 hours late by then, although at 9:00 it was 23 hours late
    // and still served. The day's own reminder holds until midnight, however late it is.
    const row rows[] = {
        {"before its time", hour, at(2027, 3, 23, 9, 49), false},
        {"at its time", hour, at(2027, 3, 23, 9, 50), true},
        {"while the hour runs", hour, at(2027, 3, 23, 10, 59), true},
        {"once the hour has ended", hour, at(2027, 3, 23, 11, 0), false},
        {"a day early, 23 h late, block not begun", early, at(2027, 3, 23, 9, 0), true},
        {"a day early, block begun, more than 12 h late", early, at(2027, 3, 23, 10, 0), false},
        {"a day's, at the program's first start late that day", day, at(2027, 3, 23, 22, 0), true},
        {"a day's, the day after", day, at(2027, 3, 24, 0, 0), false},
    };
    for (const row& r : rows)
        EXPECT_EQ(reminders::of_use_at(r.r, r.now), r.of_use) << r.name;
}

class reminder_book : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs and tests apart, since the book remembers
        // given reminders in this file and would otherwise hold back those of another test.
        path_ = (std::filesystem::temp_directory_path() /
                 ("quill_rem_" + std::to_string(::getpid()) + testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        // A file left by a broken-off run with the same process id would make reminders look
        // already given. Removing a file that is not there is no error.
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }

    // Asking does not use a reminder up: due() gives the same one again until given() is called
    // for it.
    std::vector<std::string> due_texts(const reminders::t_reminder_book& book, t_date_time now)
    {
        std::vector<std::string> out;
        for (const auto& r : book.due(now))
            out.push_back(r.text);
        return out;
    }

    std::string path_;
};

TEST_F(reminder_book, gives_each_reminder_once_and_follows_changes)
{
    messages::t_mess_list list;
    const t_block_key ten{2027, 3, 23, 10, unset};
    add(list, ten, "old text");
    add(list, {2027, 3, 23, 11, 30}, "later");
    add(list, ten, "dentist");  // the newest record of a key is its message
    reminders::t_reminder_book book(path_);
    book.open();
    // The pair holds the switch for the messages' reminders and the minutes before a block. The
    // book sees changes to the list only when follow() is called again.
    book.follow(list, {true, 10});

    EXPECT_TRUE(due_texts(book, at(2027, 3, 23, 9, 49)).empty());
    EXPECT_NEAR(*book.next_due(at(2027, 3, 23, 9, 49)), at(2027, 3, 23, 9, 50), 1e-9);
    EXPECT_EQ(due_texts(book, at(2027, 3, 23, 9, 50)), std::vector<std::string>{"dentist"});
    // From here on this reminder is left out of both due() and next_due(). The next one is then
    // 11:30 less 10 minutes, which is 11:20.
    book.given(book.due(at(2027, 3, 23, 9, 50))[0], at(2027, 3, 23, 9, 50));
    EXPECT_TRUE(due_texts(book, at(2027, 3, 23, 9, 55)).empty());
    EXPECT_NEAR(*book.next_due(at(2027, 3, 23, 9, 55)), at(2027, 3, 23, 11, 20), 1e-9);

    // A changed text is a new message: reminded at once, its block not begun.
    add(list, ten, "dentist at 10:15");
    book.follow(list, {true, 10});
    EXPECT_EQ(due_texts(book, at(2027, 3, 23, 9, 56)), std::vector<std::string>{"dentist at 10:15"});

    // A deleted message and reminders turned off give nothing.
    list.remove_at(3);
    // Removed from the highest position down, so that the lower positions stay valid. Positions 3,
    // 2 and 0 are the three records for 10:00, and what remains is "later".
    list.remove_at(2);
    list.remove_at(0);
    book.follow(list, {true, 10});
    EXPECT_EQ(due_texts(book, at(2027, 3, 23, 11, 25)), std::vector<std::string>{"later"});
    add(list, {2027, 3, 23, 12, unset}, "lunch");
    // With the switch off, lunch (due at 11:50) is not given, and there is no next moment to wait
    // for either.
    book.follow(list, {false, 10});
    EXPECT_TRUE(due_texts(book, at(2027, 3, 23, 12, 0)).empty());
    EXPECT_FALSE(book.next_due(at(2027, 3, 23, 11, 0)));

    // A second run on the same file does not give the first reminder again.
    messages::t_mess_list again;
    add(again, ten, "dentist");
    // Opened on the file the first book wrote to, without any call to save or close that book, so
    // given() must have recorded the reminder by itself. At 9:58 it would still be due, as its
    // block has not begun.
    reminders::t_reminder_book next_run(path_);
    next_run.open();
    next_run.follow(again, {true, 10});
    EXPECT_TRUE(due_texts(next_run, at(2027, 3, 23, 9, 58)).empty());
}

// An other calendar's reminders stand beside the messages': merged in due
// order, the earlier of the two next, and remembered apart (by the name in
// front of the text), so that a message of the same text is its own reminder.
TEST_F(reminder_book, an_other_calendars_reminders_stand_beside_the_messages)
{
    messages::t_mess_list list;
    const t_block_key ten{2027, 3, 23, 10, unset};
    add(list, ten, "Match");
    reminders::t_reminder_book book(path_);
    book.open();
    book.follow(list, {true, 10});
    std::vector<reminders::t_reminder> others;
    // The first block lies before the message's and the second is the same block with the same
    // text, so only the calendar's name tells that one from the message.
    for (const t_block_key& key : {t_block_key{2027, 3, 23, 9, 45}, ten}) {
        others.push_back(*reminders::reminder_of(key, "Match", 10));
        others.back().calendar = "Club";
    }
    // Replaces the whole set of other reminders, which is why an empty list further down clears
    // them.
    book.follow_others(others);

    // The quarter-hour at 9:45 less 10 minutes gives 9:35, ahead of the message's 9:50.
    EXPECT_NEAR(*book.next_due(at(2027, 3, 23, 9, 0)), at(2027, 3, 23, 9, 35), 1e-9);
    EXPECT_EQ(due_texts(book, at(2027, 3, 23, 9, 50)), (std::vector<std::string>{"Match", "Match", "Match"}));
    const std::vector<reminders::t_reminder> due = book.due(at(2027, 3, 23, 9, 50));
    EXPECT_EQ(due[0].calendar, "Club");  // 9:45, due at 9:35
    // Two reminders share 9:50, and either may stand at position 1. The checks hold in both cases:
    // two are left now, and the one for 9:45 is left once the messages are switched off.
    book.given(due[1], at(2027, 3, 23, 9, 50));
    EXPECT_EQ(due_texts(book, at(2027, 3, 23, 9, 51)).size(), 2u);
    EXPECT_EQ(reminders::given_text(due[0]), "[Club] Match");

    // The messages' switch leaves the calendar's reminders as they are.
    book.follow(list, {false, 10});
    EXPECT_FALSE(due_texts(book, at(2027, 3, 23, 9, 51)).empty());
    book.follow_others({});
    EXPECT_TRUE(due_texts(book, at(2027, 3, 23, 9, 51)).empty());
}

TEST(block_place, the_middle_is_where_the_display_pass_draws_the_block)
{
    settings::t_settings s;
    const double size = 3e4;
    // The drawing is shifted by (-120, 40), and (300, 200) is the point that centre_block brings a
    // block's middle to.
    navigation::t_block_mover mover(s, -120, 40, size, size, 300, 200);
    // One block each of a year, a day, an hour and a quarter-hour, with the leap day and both ends
    // of a year among them.
    const t_block_key keys[] = {{2027, unset, unset, unset, unset}, {2028, 2, 29, unset, unset},
                                {2027, 12, 31, 23, unset}, {2030, 1, 1, 0, 45}};
    for (const t_block_key& key : keys) {
        // The expected cell is laid out at the origin, so the mover's shift has to be added by
        // hand in the checks below.
        const calendar::t_cell block = calendar::block_cell(key, 2027, {0, 0, size, size}).value();
        const double x = block.centre_x(), y = block.centre_y();
        const auto middle = navigation::block_middle(mover, key, 2027);
        ASSERT_TRUE(middle);
        EXPECT_NEAR(middle->first, x - 120, 1e-6);
        EXPECT_NEAR(middle->second, y + 40, 1e-6);
        // Works on a copy, so that every key starts from the same position.
        navigation::t_block_mover moved = mover;
        ASSERT_TRUE(navigation::centre_block(moved, key, 2027));
        const auto now_middle = navigation::block_middle(moved, key, 2027);
        EXPECT_NEAR(now_middle->first, 300, 1e-6);
        EXPECT_NEAR(now_middle->second, 200, 1e-6);
        // Centring shifts the drawing but must not zoom it.
        EXPECT_EQ(moved.get_size_x(), size);
    }
    // 2031 lies past the years laid out from 2027, and 29 February does not exist in 2027; neither
    // has a middle to give.
    EXPECT_FALSE(navigation::block_middle(mover, {2031, 1, 1, 0, unset}, 2027));
    EXPECT_FALSE(navigation::block_middle(mover, {2027, 2, 29, 0, unset}, 2027));
}

}  // namespace
