// The file of the reminders given: what it holds, what it forgets, and the
// lines it leaves out.
#include <gtest/gtest.h>

#include "reminders/given_reminders.h"

namespace {

using reminders::t_given;
using reminders::t_given_reminders;

// Date and time of day are added: a moment counts days, with the time as the fraction.
platform::t_date_time at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, s, 0);
}

// -1 stands for an unset part of the key. The second text holds a backslash, a tab and a line
// break, all of which have a meaning in the file and must come back unchanged.
TEST(given_reminders, texts_and_moments_come_back_as_given)
{
    t_given_reminders given;
    given.add({{2027, 3, 23, 10, -1}, "dentist", at(2027, 3, 23, 9, 50, 7)});
    given.add({{2027, 3, 23, -1, -1}, "a\\b\tc\r\nd \xE9", at(2027, 3, 23, 0, 0)});
    given.add({{2027, 3, 23, 10, 45}, "", at(2027, 3, 23, 10, 35)});
    const std::string text = given.file_text();
    EXPECT_EQ(text.substr(0, text.find('\n')), "2027\t3\t23\t10\t-1\t2027-03-23 09:50:07\tdentist");
    // One line end for each entry proves that the break inside the text was escaped.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    const t_given_reminders back = t_given_reminders::from_text(text);
    ASSERT_EQ(back.entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.entries()[i].key, given.entries()[i].key);
        EXPECT_EQ(back.entries()[i].text, given.entries()[i].text);
        // The file keeps whole seconds; 1e-8 of a day is under a millisecond.
        EXPECT_NEAR(back.entries()[i].when, given.entries()[i].when, 1e-8);
    }
    EXPECT_TRUE(back.has({2027, 3, 23, -1, -1}, "a\\b\tc\r\nd \xE9"));
    // Texts are compared with case.
    EXPECT_FALSE(back.has({2027, 3, 23, 10, -1}, "Dentist"));
}

TEST(given_reminders, damaged_lines_are_left_out_and_old_ones_forgotten)
{
    const std::string text =
        "2027\t3\t23\t10\t-1\t2027-03-23 09:50:00\tkept\n"
        "garbage\n"
        "2027\t3\t23\t10\t-1\t2027-02-30 09:50:00\tno such day\n"
        "2027\t3\t23\t10\t-1\t2027-03-23 09:50:00\n"
        "\n"
        "2027\t3\t22\t10\t-1\t2027-03-22 09:49:00\told\n"
        "2027\t3\t25\t10\t-1\t2027-03-25 09:50:00\tafter the clock went back\n";
    t_given_reminders given = t_given_reminders::from_text(text);
    // Garbage, 30 February, the line without a text and the empty line are dropped.
    ASSERT_EQ(given.entries().size(), 3u);
    // "old" was given 24 hours and one minute before this moment. An entry from the future stays.
    given.forget_old(at(2027, 3, 23, 9, 50));
    ASSERT_EQ(given.entries().size(), 2u);
    EXPECT_EQ(given.entries()[0].text, "kept");
    EXPECT_EQ(given.entries()[1].text, "after the clock went back");
}

}  // namespace
