#pragma once
// The repeating messages an import makes of a file's recurring events
// (import without --expand), on the folder's series file read and written
// by the command; what is done with them is the engine's
// (series/imported_series.h), shared with the window.
#include <string>

#include "ical/ical_import.h"
#include "series/series_import.h"

namespace tool {

// The series the reading's recurring events give in the folder, read with
// its series file (whose error is raised, with nothing changed). The
// candidates the series give instead leave the reading, and so do the skips
// counted for their events.
series::t_series_import import_series_of(const std::string& folder, ical::t_ical_reading& reading,
                                         platform::t_date_time now);

// Adds the new series to the folder's series file, each in the log.
void add_imported_series(const std::string& folder, const series::t_series_import& made);

}  // namespace tool
