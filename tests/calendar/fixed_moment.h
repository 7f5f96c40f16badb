#pragma once
// Fixes the clock and the locale names for one test and gives them back after.
#include "platform/datetime.h"
#include "platform/locale_names.h"

namespace test_support {

class t_fixed_moment {
public:
    t_fixed_moment(int year, int month, int day, int hour, int minute, bool use_24_hr_clock = false)
    {
        platform::set_test_clock(platform::encode_date(year, month, day) +
                                 platform::encode_time(hour, minute, 0, 0));
        platform::set_test_locale(platform::t_test_locale{use_24_hr_clock});
    }
    ~t_fixed_moment()
    {
        platform::set_test_clock(std::nullopt);
        platform::set_test_locale(std::nullopt);
    }
    t_fixed_moment(const t_fixed_moment&) = delete;
    t_fixed_moment& operator=(const t_fixed_moment&) = delete;
};

}  // namespace test_support
