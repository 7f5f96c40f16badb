#pragma once
// The messages as an iCalendar file, one VEVENT per record.
#include <string>
#include <vector>

#include "ical/ical_component.h"

#include "messages/mess_list.h"

namespace ical {

// Every record in list order: a year, month or day block as an all-day event
// spanning the block, an hour or quarter-hour block as a timed event of that
// length in floating local time. SUMMARY is the text read as UTF-8 or else
// Latin-1; the record property keeps the exact bytes. now stamps DTSTAMP.
// more: events to write after the records' (the repeating messages').
std::string ical_text(const messages::t_mess_list& list, platform::t_date_time now,
                      std::vector<t_component_ptr> more = {});

}  // namespace ical
