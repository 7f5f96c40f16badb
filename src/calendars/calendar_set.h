#pragma once
// Every other calendar with its events, as the window and the companion
// command hold them. A load reads quillmer.cal and reads again only the
// copies that changed since the set it is given (or all, in a new year, when
// the years shown move on); the events of the others are shared with it.
// Loading reads files and may take seconds: the window does it off its
// thread and hands the display pass what shown() gives, which the pass only reads.
#include <memory>
#include <string>
#include <vector>

#include "calendars/calendar_copy.h"
#include "calendars/calendar_events.h"
#include "calendars/calendar_paths.h"

namespace calendars {

struct t_loaded_calendar {
    t_calendar_entry entry;
    std::shared_ptr<const t_calendar_events> events;  // never null
    t_copy_stamp stamp;
    std::string error;  // why the copy could not be read, when it could not
};

// A calendar the display pass draws: its events and its colour, in the order of quillmer.cal.
struct t_shown_calendar {
    std::shared_ptr<const t_calendar_events> events;
    uint32_t rgb = 0;
    std::string name;
};
using t_shown_calendars = std::vector<t_shown_calendar>;

class t_calendar_set {
public:
    static t_calendar_set load(const t_calendar_paths& paths, platform::t_date_time now,
                               const t_calendar_set* before = nullptr);

    const std::vector<t_loaded_calendar>& calendars() const { return calendars_; }
    const t_loaded_calendar* find(const std::string& name) const;
    t_shown_calendars shown() const;
    // How many copies the last load read again (the others were shared).
    int copies_read() const { return copies_read_; }

private:
    std::vector<t_loaded_calendar> calendars_;
    int year_ = 0;
    int copies_read_ = 0;
};

}  // namespace calendars
