#pragma once
// Reading and changing quillmer.cal. A change holds the lock of the copies'
// folder (never the program folder's, which the running window holds) from
// its reading of the file to its write, so that the window's dialog and the
// companion command cannot lose each other's changes; the lock is taken
// without waiting. The file is written whole to a new file and renamed over
// the old one.
#include <functional>

#include "calendars/calendar_config.h"
#include "calendars/calendar_paths.h"

namespace calendars {

// The configuration as the file holds it; none when there is no file.
t_calendar_config load_config(const t_calendar_paths& paths);

// Reads the file under the lock, lets change edit it and writes it back when
// change returns true. Raises platform::t_error when another change holds
// the lock or the file cannot be written.
void change_config(const t_calendar_paths& paths, const std::function<bool(t_calendar_config&)>& change);

// Removes the calendar's copy and work folder (whatever is left of them).
void remove_copy(const t_calendar_paths& paths, const t_calendar_entry& entry);

}  // namespace calendars
