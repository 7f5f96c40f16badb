#pragma once
// What a screen reader reads of the window: the block at the middle of the
// calendar and its message, the edit line's name, the date/time panel as one
// text.
#include <string>
#include <vector>

#include "calendar/block_key.h"
#include "calendars/calendar_set.h"

namespace session {

inline constexpr const char* calendar_name = "Calendar";

// The other calendars' events on a block (inside it too) as the reader names
// them, "Holidays: Christmas Day", the first few in the calendars' order;
// more says how many are left unnamed.
inline constexpr size_t most_named_events = 5;
struct t_other_events {
    std::vector<std::string> named;
    size_t more = 0;
    bool operator==(const t_other_events&) const = default;
};
t_other_events other_events_on(const calendars::t_shown_calendars& shown, const calendar::t_block_key& key);

// "Tue 23 Mar 2027 10:00: Dentist at nine", "Mar 2027: no message", or that
// nothing is at the middle; the other calendars' events follow
// ("Sat 25 Dec 2027: no message; Holidays: Christmas Day; and 2 more events").
std::string calendar_description(const calendar::t_block_key& key, const std::string& message,
                                 const t_other_events& others = {});

// "Message for Tue 23 Mar 2027".
std::string message_edit_name(const calendar::t_block_key& key);

// The panel's texts in the order they are read, the empty ones left out.
std::string panel_text(const std::vector<std::string>& labels);

}  // namespace session
