#include <gtest/gtest.h>

#include "messages/mess_list.h"
#include "platform/error.h"

using namespace messages;

namespace {

t_mess_list list_of(std::initializer_list<t_list_itm> items)
{
    t_mess_list list;
    for (const t_list_itm& i : items)
        list.add(std::make_unique<t_list_itm>(i));
    return list;
}

struct t_found {
    bool has_inner;
    std::string mess;
};

t_found find(const t_mess_list& list, t_block_key k)
{
    t_found f{true, "stale"};
    list.find_mess(k.yr, k.mth, k.day, k.hr, k.qtr_hr, f.has_inner, f.mess);
    return f;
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
    EXPECT_EQ(error_of(0, 0, 0, 0, 0), platform::text_date_encode);
    EXPECT_EQ(error_of(1997, 3, 23, 24, -1), platform::text_time_encode);
    EXPECT_EQ(error_of(1997, 3, 23, 10, 60), platform::text_time_encode);
}
