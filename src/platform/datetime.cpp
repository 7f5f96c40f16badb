/*
 * Converts dates to day counts and back with integer arithmetic on eras of 400 years, which are
 * 146097 days each, and times to day fractions by way of milliseconds. Encoding and decoding share
 * day_zero, so a date comes back as it went in. The clock gives the test moment while one is set,
 * otherwise the local system time.
 */
#include "platform/datetime.h"

#include <cmath>

#include <QDateTime>

#include "platform/error.h"
#include "platform/locale_names.h"

namespace platform {

namespace {

std::optional<t_date_time> test_clock;

constexpr double msecs_per_day = 86400000.0;

// Days from 1 March of year 0 style civil algorithm, shifted so that
// 30 December 1899 is day 0.
constexpr int64_t days_from_civil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as the end of the year before, so that a leap day comes last and
    // shifts no later month.
    y -= m <= 2;
    // Division cuts toward zero, so negative years are moved down first: year -1 falls in era -1,
    // not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, the term gives the days before each month: 0 for March, 31 for April,
    // 61 for May.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Known at compile time, so that dates built in other files' constants see it.
constexpr int64_t day_zero = days_from_civil(1899, 12, 30);

t_date civil_from_days(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Leap days are taken out before the division, so that day 1460 of an era still falls in year
    // 3.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp + (mp < 10 ? 3 : -9);
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

}  // namespace

bool is_leap_year(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(int year, int month)
{
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year))
        return 29;
    return lengths[month - 1];
}

t_date_time encode_date(int year, int month, int day)
{
    // The month is tested before the day, since days_in_month uses it as an index.
    if (year < first_year || year > last_year || month < 1 || month > 12 || day < 1 ||
        day > days_in_month(year, month))
        throw t_error(text_date_encode);
    return static_cast<double>(days_from_civil(year, month, day) - day_zero);
}

t_date_time encode_time(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        throw t_error(text_time_encode);
    return (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / msecs_per_day;
}

t_date decode_date(t_date_time value)
{
    // Rounded down, not toward zero: -0.25 is 18:00 on 29 December 1899.
    return civil_from_days(static_cast<int64_t>(std::floor(value)) + day_zero);
}

t_time decode_time(t_date_time value)
{
    const double fraction = value - std::floor(value);
    auto ms = static_cast<int64_t>(std::llround(fraction * msecs_per_day));
    // A fraction that rounds up to midnight stays at 23:59:59.999, because decode_date still gives
    // the old day.
    if (ms >= static_cast<int64_t>(msecs_per_day))
        ms = static_cast<int64_t>(msecs_per_day) - 1;
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
            static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000)};
}

int day_of_week(int year, int month, int day)
{
    // 30 December 1899 was a Saturday.
    const int64_t days = days_from_civil(year, month, day) - day_zero;
    // The remainder is negative before day 0, hence the 7; the 6 makes day 0 a Saturday.
    return static_cast<int>(((days % 7) + 7 + 6) % 7);
}

t_date_time now()
{
    if (test_clock)
        return *test_clock;
    // Date and time come from one reading, so that midnight cannot fall between them.
    const QDateTime moment = QDateTime::currentDateTime();
    const QDate date = moment.date();
    const double day = encode_date(date.year(), date.month(), date.day());
    return day + moment.time().msecsSinceStartOfDay() / msecs_per_day;
}

void set_test_clock(std::optional<t_date_time> moment)
{
    test_clock = moment;
}

std::string date_time_to_str(t_date_time value)
{
    const t_date d = decode_date(value);
    const t_time t = decode_time(value);
    const QDateTime moment(QDate(d.year, d.month, d.day), QTime(t.hour, t.minute, t.second, t.msec));
    return format_short_date_long_time(moment);
}

}  // namespace platform
