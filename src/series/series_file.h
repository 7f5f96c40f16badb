#pragma once
// The file of the repeating messages (quillmer.ser): iCalendar, one VEVENT
// with its RRULE and EXDATEs per series and one VEVENT with a RECURRENCE-ID
// per occurrence that has a text of its own, all in floating local time as
// the export writes messages. The message file is never touched by series,
// so that an older version still reads its messages and leaves this file be.
#include <string>
#include <string_view>
#include <vector>

#include "ical/ical_component.h"
#include "platform/text_file.h"
#include "series/series.h"

namespace series {

inline constexpr const char* series_file_name = "quillmer.ser";
// The file as it stood at the last start, written before anything changes it.
inline constexpr const char* series_backup_name = "quillmer.sbk";
// Where series go once their last occurrence has expired.
inline constexpr const char* series_archive_name = "quillmer.sol";

// The property that names a series' block level, so that a month series
// is not read as a series of its first days.
inline constexpr const char* block_property_name = "X-QUILLMERE-BLOCK";

// The series' events: the master and its overrides, stamped now.
std::vector<ical::t_component_ptr> series_events(const t_series& s, platform::t_date_time now);

// The whole file for the book; its kept events follow the series unchanged.
std::string series_file_text(const t_series_book& book, platform::t_date_time now);

// The book of a file's bytes. Events of the file that are no series of this
// program's form (another rule, no RRULE, a block it has no level for) are
// kept as their bytes, with their overrides. Raises platform::t_error when
// the bytes hold no calendar (an empty file holds no series).
t_series_book read_series_text(std::string_view bytes);

// The series of the folder's file (none when it is missing); the file's bytes
// go to the backup first. Raises the file's error, or the reading's, with
// the file's name in front.
t_series_book load_series(const std::string& path, const std::string& backup_path);

// Writes the book in place of the file, atomically, keeping its permission
// bits and no wider than cap.
void save_series(const std::string& path, const t_series_book& book, platform::t_date_time now,
                 platform::t_mode_cap cap);

}  // namespace series
