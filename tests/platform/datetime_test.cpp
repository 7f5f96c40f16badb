#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "platform/error.h"

using namespace platform;

TEST(DateTime, DayZeroIsThirtiethOfDecember1899)
{
    EXPECT_EQ(encode_date(1899, 12, 30), 0);
    EXPECT_EQ(encode_date(1900, 1, 1), 2);
    EXPECT_EQ(encode_date(2000, 3, 3), 36588);
}
