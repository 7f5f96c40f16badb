#pragma once
// What a block's time is: its level, the moment it begins, the moment after
// its last, and its name in words. The message list, the companion command,
// sync and reminders all read a key's time here.
#include <cstdint>
#include <string>

#include "calendar/block_key.h"
#include "platform/datetime.h"

namespace calendar {

// The level of the finest set component (0 year .. 4 quarter-hour), -1 when
// every component is unset.
int level_of(const t_block_key& key);

// The moment the block of the key begins; unset components count as the
// first day or hour. Raises the date or time encode error for keys that are
// no calendar moment.
platform::t_date_time block_start_time(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr);
inline platform::t_date_time block_start_time(const t_block_key& k)
{
    return block_start_time(k.yr, k.mth, k.day, k.hr, k.qtr_hr);
}

// The moment after the block's last: its start plus a year, a month, a day,
// an hour or a quarter-hour. Raises the encode errors for keys that are no
// calendar moment; the end of year 9999 is given as a plain day count.
platform::t_date_time block_end_time(const t_block_key& key);

// "2027", "Mar 2027", "Tue 23 Mar 2027", "Tue 23 Mar 2027 10:00",
// "Tue 23 Mar 2027 10:15": English names and the 24-hour clock, so that
// what a script reads does not change with the locale.
std::string block_in_words(const t_block_key& key);
// The same padded with blanks to the longest ("Tue 23 Mar 2027 10:15", of a
// four-digit year), so that the texts of a listing after it line up.
std::string block_in_words_padded(const t_block_key& key);

// The present moment as a block key: the quarter-hour is the minute rounded
// down to a multiple of 15.
t_block_key key_of_moment(platform::t_date_time moment);

}  // namespace calendar
