#pragma once
// What a screen reader reads of the window: the block at the middle of the
// calendar and its message, the edit line's name, the date/time panel as one
// text.
#include <string>
#include <vector>

#include "calendar/block_key.h"

namespace session {

inline constexpr const char* calendar_name = "Calendar";

// "Tue 23 Mar 2027 10:00: Dentist at nine", "Mar 2027: no message", or that
// nothing is at the middle.
std::string calendar_description(const calendar::t_block_key& key, const std::string& message);

// "Message for Tue 23 Mar 2027".
std::string message_edit_name(const calendar::t_block_key& key);

// The panel's texts in the order they are read, the empty ones left out.
std::string panel_text(const std::vector<std::string>& labels);

}  // namespace session
