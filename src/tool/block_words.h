#pragma once
// Blocks as a reader of the listing sees them: their lines and the order in
// which they are listed.
#include <string>
#include <vector>

#include "calendar/block_time.h"
#include "messages/mess_list.h"

namespace tool {

using calendar::t_block_key;

// The line of the plain listing: the block in words, padded so that the
// texts line up, two spaces, the text. With a history mark, an older text
// has "(older) " before it.
std::string list_line(const t_block_key& key, const std::string& text, const char* mark = nullptr);
// The line of --format tsv: the five numbers as in the file, the mark when
// there is one as a column of its own, then the text.
std::string tsv_line(const t_block_key& key, const std::string& text, const char* mark = nullptr);

// The indexes of the list's records in time order of their blocks' starts;
// a coarser block before the finer ones that start with it, records of the
// same block in list order.
std::vector<int> time_order(const messages::t_mess_list& list);

}  // namespace tool
