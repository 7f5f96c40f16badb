#pragma once
// The recurring events of an import as repeating messages. An event becomes
// a series when its rule is one a series holds (every N days, weeks on
// weekdays, months on the day or the weekday of the month, years; until,
// count or for ever), it starts on a month, day, hour or quarter-hour, and
// its occurrences to come in the import's years fall on the very blocks the
// series gives them (a zone whose clock changes on other days than ours
// fails this, and stays copies). Its EXDATEs and cancelled overrides are
// left out, an override on its own block gives that occurrence its text,
// and one moved elsewhere is left out and stays a message of its own.
// Occurrences that have begun do not keep a series out: it is added whole.
#include <array>
#include <vector>

#include "ical/ical_import.h"
#include "series/series.h"

namespace series {

struct t_series_import {
    std::vector<t_series> added;  // new series, in file order
    // Series of the file whose UID the folder holds already: left as they are.
    long long already_present = 0;
    // By candidate of the reading: given by a series instead of a message.
    std::vector<bool> taken;
    // What the readings of the events a series took had counted as
    // skipped (their occurrences that had begun, say), by reason.
    std::array<long long, ical::skip_reason_count> no_longer_skipped{};
};

// reading: read with describe_recurring at now, without --from or --to.
t_series_import series_of_import(const ical::t_ical_reading& reading, const t_series_book& book,
                                 platform::t_date_time now);

}  // namespace series
