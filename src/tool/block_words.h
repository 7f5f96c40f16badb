#pragma once
// Blocks as a reader sees them: their level, where they end, their names in
// words and the order in which they are listed.
#include <string>
#include <vector>

#include "messages/mess_list.h"

namespace tool {

using calendar::t_block_key;

// The level of the finest set component (0 year .. 4 quarter-hour), -1 when
// every component is unset.
int level_of(const t_block_key& key);

// The moment after the block's last: its start plus a year, a month, a day,
// an hour or a quarter-hour. Raises the encode errors for keys that are no
// calendar moment; the end of year 9999 is given as a plain day count.
platform::t_date_time block_end_time(const t_block_key& key);

// "2027", "Mar 2027", "Tue 23 Mar 2027", "Tue 23 Mar 2027 10:00",
// "Tue 23 Mar 2027 10:15": English names and the 24-hour clock, so that
// what a script reads does not change with the locale.
std::string block_in_words(const t_block_key& key);

// The line of the plain listing: the block in words, padded so that the
// texts line up, two spaces, the text.
std::string list_line(const t_block_key& key, const std::string& text);
// The line of --format tsv: the five numbers as in the file, then the text.
std::string tsv_line(const t_block_key& key, const std::string& text);

// The indexes of the list's records in time order of their blocks' starts;
// a coarser block before the finer ones that start with it, records of the
// same block in list order.
std::vector<int> time_order(const messages::t_mess_list& list);

}  // namespace tool
