#pragma once
// Date-time values of the run-time library: whole days since 30 December 1899
// plus the fraction of the day, so that moments compare as plain reals.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using t_date_time = double;

struct t_date { int year; int month; int day; };
struct t_time { int hour; int minute; int second; int msec; };

// The years a date-time value can hold.
constexpr int first_year = 1;
constexpr int last_year = 9999;

bool is_leap_year(int year);
int days_in_month(int year, int month);

// Raise t_error("Invalid argument to date encode") for a year outside
// 1..9999, a month outside 1..12 or a day beyond its month.
t_date_time encode_date(int year, int month, int day);
// Raise t_error("Invalid argument to time encode") for an hour outside 0..23,
// a minute or second outside 0..59 or milliseconds outside 0..999.
t_date_time encode_time(int hour, int minute, int second, int msec);

t_date decode_date(t_date_time value);
t_time decode_time(t_date_time value);
// 0 = Sunday .. 6 = Saturday, Gregorian calendar.
int day_of_week(int year, int month, int day);

// The clock. Tests set a fixed moment; the program reads the system clock.
t_date_time now();
void set_test_clock(std::optional<t_date_time> moment);

// Date-time as text: the locale's short date, one space, its long time.
std::string date_time_to_str(t_date_time value);

}  // namespace platform
