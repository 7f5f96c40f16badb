#include "session/calendar_reminders.h"

#include <algorithm>
#include <tuple>

namespace session {

std::vector<reminders::t_reminder> calendar_reminders(const calendars::t_calendar_set& set, int32_t minutes_before,
                                                      platform::t_date_time now)
{
    std::vector<reminders::t_reminder> out;
    for (const calendars::t_loaded_calendar& c : set.calendars()) {
        if (!c.entry.reminders)
            continue;
        for (const calendars::t_event& e : c.events->all()) {
            std::optional<reminders::t_reminder> r = reminders::reminder_of(e.key, e.text, minutes_before);
            if (!r || r->end <= now || e.text.empty())
                continue;
            r->calendar = c.entry.name;
            out.push_back(std::move(*r));
        }
    }
    // In due order; one calendar's events of one text on one block side by side.
    std::sort(out.begin(), out.end(), [](const reminders::t_reminder& a, const reminders::t_reminder& b) {
        const uint64_t ka = calendars::block_code(a.key), kb = calendars::block_code(b.key);
        return std::tie(a.due, a.calendar, a.text, ka) < std::tie(b.due, b.calendar, b.text, kb);
    });
    // Two events of one calendar with the same text on one block are one reminder.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const reminders::t_reminder& a, const reminders::t_reminder& b) {
                              return a.due == b.due && a.key == b.key && a.calendar == b.calendar && a.text == b.text;
                          }),
              out.end());
    return out;
}

}  // namespace session
