#pragma once
// When the desktop reminds the user of a message: an hour or quarter-hour a
// chosen number of minutes before it begins, a day when it begins; months
// and years not at all. A reminder missed (the program was not running, the
// machine slept, the clock jumped) is still given while it is of use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/block_key.h"
#include "messages/mess_list.h"
#include "platform/datetime.h"

namespace reminders {

using calendar::t_block_key;
using platform::t_date_time;

inline constexpr int32_t default_minutes_before = 10;
inline constexpr int32_t max_minutes_before = 1440;
// A reminder missed by more than this is of no more use once its block has
// begun.
inline constexpr double catch_up_days = 0.5;

struct t_reminder {
    t_block_key key;
    std::string text;
    t_date_time due = 0;
    t_date_time start = 0;  // the block's
    t_date_time end = 0;    // the moment after the block's last
    bool whole_day = false;
    // The other calendar the reminder is of; empty for the own messages.
    std::string calendar;
};

// The text by which a reminder given is remembered in quillmer.rem: an
// other calendar's with its name in front ("[Holidays] Christmas"), so that
// an event and a message of the same text on one block are two reminders.
std::string given_text(const t_reminder& reminder);

// The reminder of a message on this block, or none for a month, a year or a
// key that is no calendar moment. minutes_before is used clamped to
// 0..max_minutes_before.
std::optional<t_reminder> reminder_of(const t_block_key& key, const std::string& text, int32_t minutes_before);

// Whether the reminder may be given at now: its time has come and its block
// has not ended, and either it fell due within the last catch_up_days or its
// block has not begun yet. A day's reminder stays of use all that day.
bool of_use_at(const t_reminder& reminder, t_date_time now);

// The reminders of the list's messages (the newest record of each key, empty
// texts left out), in order of their due moments.
std::vector<t_reminder> reminders_of(const messages::t_mess_list& list, int32_t minutes_before);

}  // namespace reminders
