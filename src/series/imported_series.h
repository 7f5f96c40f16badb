#pragma once
// What the command's import and the window's File > Import... share of the
// repeating messages an import makes: the series taken out of the reading
// before its messages are planned, their addition to the store before the
// messages, and the lines that tell of them after the messages' summary.
#include <string>

#include "ical/ical_import.h"
#include "series/series_import.h"
#include "series/series_store.h"

namespace series {

// The series the reading's recurring events give against the book. The
// candidates the series give instead leave the reading, and so do the skips
// counted for their events.
t_series_import take_series_of(ical::t_ical_reading& reading, const t_series_book& book,
                               platform::t_date_time now);

// Adds the new series to the store, each in the log, in one change.
void add_imported_series(t_series_store& store, const t_series_import& made);

// "Added 2 repeating messages:" (or, dry_run, "Would add") with each one's
// first block, text and rule, and how many were present already; empty
// when the import made no series.
std::string imported_series_summary(const t_series_import& made, bool dry_run);

}  // namespace series
