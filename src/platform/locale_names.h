#pragma once
// The user's locale: short month and weekday names, date and time formats and
// the 12/24-hour clock. Tests fix the names with set_test_locale so that their
// expectations do not depend on the machine.
#include <optional>
#include <string>

class QDateTime;
class QLocale;
class QString;

namespace platform {

// month 1..12, e.g. "Mar"
std::string short_month_name(int month);
// weekday 0 = Sunday .. 6 = Saturday, e.g. "Wed"
std::string short_day_name(int weekday);

// True unless the locale's time format shows an am/pm marker. An unreadable
// format gives the 12-hour clock.
bool system_uses_24_hr_clock();

// The locale's long time format cut to the time of day: no time-zone field
// and no field Qt cannot print; 24-hour or the locale's 12-hour form with its
// am/pm word.
QString time_of_day_format(const QLocale& locale);

// The locale's short date, one space, its long time of day (above).
std::string format_short_date_long_time(const QDateTime& moment);

// Whether the user's locale writes from right to left (Hebrew, Arabic);
// false for the tests' fixed locale.
bool locale_is_right_to_left();

// Tests: a fixed English locale ("C": Jan..Dec, Sun..Sat) and a chosen clock.
struct t_test_locale {
    bool use_24_hr_clock = false;
};
void set_test_locale(std::optional<t_test_locale> locale);

}  // namespace platform
