#pragma once
// Entering and deleting messages at a block, and the rule that decides which
// stored messages outlive the start of their block.
#include <cstdint>
#include <string>

#include "messages/mess_list.h"

namespace messages {

// Whether the key is that of a block of the calendar, and so has a start
// time: a year of 1..9999, each finer component in range within its parent
// down to the first unset one, and every component below that unset.
bool names_a_block(const t_block_key& key);

// Enter on the edit line: an empty text deletes every record of the key,
// any other text (blanks alone included) is appended as the block's newest
// message. A key that names no block changes nothing and gives false; the
// caller writes the log line afterwards, only when it gave true.
bool enter_message(t_mess_list& mess_list, const t_block_key& key, const std::string& text);

// Removes every record of exactly this key, keeping the others in order.
void delete_messages(t_mess_list& mess_list, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr);

// A record survives while its block began less than expiry_days whole days
// before now; blocks that have not begun always survive. Raises the date or
// time encode error for a key that is no calendar moment.
bool survives(const t_block_key& key, platform::t_date_time now, int32_t expiry_days);

inline constexpr int32_t min_expiry_days = 0;
inline constexpr int32_t max_expiry_days = 60;
inline constexpr const char* expiry_days_caption = "Expiry Days";
inline constexpr const char* expiry_days_prompt = "Enter how many days to keep old messages: ";
inline constexpr const char* expiry_days_rejected = "Must be a number between 0 and 60 - please try again.";

// The Expiry Days prompt's text: an integer as StrToInt reads it (optional
// sign, decimal or "$" hexadecimal) within 0..60. False leaves out unchanged.
bool parse_expiry_days(const std::string& text, int32_t& out);

}  // namespace messages
