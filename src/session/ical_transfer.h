#pragma once
// What the companion command's import and export and the window's File >
// Import... and Export... share: the reading of an .ics file within the
// reader's caps, the refusal to export over the program's own files, the
// plan of an import against the messages held now, and the summaries either
// shows (the command on its output, the window in a box).
#include <string>
#include <vector>

#include "ical/ical_component.h"
#include "ical/ical_import.h"
#include "ical/import_merge.h"
#include "messages/mess_list.h"

namespace session {

// The bytes of an iCalendar file, a regular file of at most
// ical::max_ical_file_bytes; raises platform::t_error with the path in front.
std::string read_ical_file(const std::string& path);
// read_ical_file and ical::read_ical in one, the errors with the path in
// front. May take seconds and forks for recurrences: the window runs it off
// its thread.
ical::t_ical_reading read_ical_path(const std::string& path, const ical::t_import_options& options);

// Raises platform::t_error when path names one of the program's own files
// (a quillmer.* of the folder or of the program's folder, or a program),
// which an export would replace. folder ends with "/".
void refuse_own_file(const std::string& folder, const std::string& path);

std::string messages_count(size_t n);

// What an import added (or, dry_run, would add), already present, skipped.
std::string import_summary(const ical::t_import_plan& plan, const ical::t_ical_reading& reading, bool dry_run);
// The added messages in time order, one line each: the block in words, the text.
std::vector<std::string> added_lines(const ical::t_import_plan& plan);

// "Exported 3 messages and 1 repeating message to PATH."
std::string export_summary(size_t messages, size_t series, const std::string& path);

// Writes the list's block messages and the series' events to path as one
// calendar; returns how many messages it wrote. Raises with the path in front.
size_t write_export(const std::string& path, const messages::t_mess_list& list, platform::t_date_time now,
                    std::vector<ical::t_component_ptr> series_events);

}  // namespace session
