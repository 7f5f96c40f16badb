/*
 * Turns block keys into start times and checks the moment they give: components left at -1 count
 * as the first month, the first day and midnight, and a key that names no real date or time ends
 * in a platform::t_error whose text tells which half failed.
 */
#include "calendar/block_time.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/error.h"

using namespace calendar;

TEST(BlockStartTime, UnsetComponentsStartAtTheFirstDayAndHour)
{
    using platform::encode_date;
    using platform::encode_time;
    EXPECT_DOUBLE_EQ(block_start_time(1997, -1, -1, -1, -1), encode_date(1997, 1, 1));
    EXPECT_DOUBLE_EQ(block_start_time(1997, 3, -1, -1, -1), encode_date(1997, 3, 1));
    EXPECT_DOUBLE_EQ(block_start_time(1997, 3, 23, -1, -1), encode_date(1997, 3, 23));
    EXPECT_DOUBLE_EQ(block_start_time(1997, 3, 23, 10, -1),
                     encode_date(1997, 3, 23) + encode_time(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(block_start_time(1997, 3, 23, 10, 45),
                     encode_date(1997, 3, 23) + encode_time(10, 45, 0, 0));
    EXPECT_DOUBLE_EQ(block_start_time(calendar::t_block_key{}), encode_date(1, 1, 1));
}

TEST(BlockStartTime, KeysThatAreNoMomentRaiseTheEncodeErrors)
{
    const auto error_of = [](int y, int m, int d, int h, int q) -> std::string {
        try {
            block_start_time(y, m, d, h, q);
        } catch (const platform::t_error& e) {
            return e.what();
        }
        return "none";
    };
    EXPECT_EQ(error_of(1997, 13, -1, -1, -1), platform::text_date_encode);
    EXPECT_EQ(error_of(1997, 2, 29, -1, -1), platform::text_date_encode);
    // Zero is not taken as unset as -1 is: it reaches the date encoding and fails there.
    EXPECT_EQ(error_of(0, 0, 0, 0, 0), platform::text_date_encode);
    EXPECT_EQ(error_of(1997, 3, 23, 24, -1), platform::text_time_encode);
    // A quarter-hour of 60 does not carry over to 11:00.
    EXPECT_EQ(error_of(1997, 3, 23, 10, 60), platform::text_time_encode);
}
