#pragma once
// What the tests of the iCalendar engine and of the companion tool hold
// fixed: the clock at 09:00 on 10 January 2027 and the local time zone (the
// rules of Central Europe, given as a POSIX TZ string so that no zone
// database is needed).
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/fixed_moment.h"
#include "ical/ical_import.h"
#include "messages/mess_list.h"
#include "messages/records.h"

namespace test_support {

inline constexpr const char* central_europe_rules = "CET-1CEST,M3.5.0,M10.5.0/3";

class t_tool_world {
public:
    t_tool_world(int year = 2027, int month = 1, int day = 10, int hour = 9, int minute = 0)
        : moment_(year, month, day, hour, minute, true)
    {
        if (const char* tz = std::getenv("TZ"))
            old_tz_ = tz;
        ::setenv("TZ", central_europe_rules, 1);
        ::tzset();
    }
    ~t_tool_world()
    {
        if (old_tz_)
            ::setenv("TZ", old_tz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    t_tool_world(const t_tool_world&) = delete;
    t_tool_world& operator=(const t_tool_world&) = delete;

private:
    t_fixed_moment moment_;
    std::optional<std::string> old_tz_;
};

inline std::vector<t_record> records_of(const std::vector<ical::t_import_candidate>& candidates)
{
    std::vector<t_record> out;
    for (const auto& c : candidates)
        out.push_back({c.key, c.text});
    return out;
}

inline messages::t_mess_list list_of(const std::vector<t_record>& records)
{
    messages::t_mess_list list;
    for (const t_record& r : records)
        list.add(std::make_unique<messages::t_list_itm>(r.text, r.key.yr, r.key.mth, r.key.day, r.key.hr,
                                                        r.key.qtr_hr));
    return list;
}

inline std::string fixture_path(const std::string& name) { return std::string(QUILL_ICAL_FIXTURES) + name; }

}  // namespace test_support

inline std::ostream& operator<<(std::ostream& out, const t_record& r)
{
    return out << "{" << r.key.yr << " " << r.key.mth << " " << r.key.day << " " << r.key.hr << " " << r.key.qtr_hr
               << " \"" << r.text << "\"}";
}
