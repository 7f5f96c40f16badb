#pragma once
// The reminders of the other calendars whose reminders the Calendars dialog
// turned on: each event on its block reminded by the rules of a message
// there, with its calendar's name. Events whose block has ended are left out.
#include <vector>

#include "calendars/calendar_set.h"
#include "reminders/reminder_rules.h"

namespace session {

std::vector<reminders::t_reminder> calendar_reminders(const calendars::t_calendar_set& set, int32_t minutes_before,
                                                      platform::t_date_time now);

}  // namespace session
