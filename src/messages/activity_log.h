#pragma once
// The activity log: one line per message entry, only ever appended to.
#include <string>

#include "calendar/block_key.h"
#include "platform/text_file.h"

namespace messages {

inline constexpr const char* log_file_name = "quillmer.log";

// "  " + moment + the key in 6, 4, 4, 4 and 4 characters + "  " + text + CR LF.
// The text is written as entered; a deletion's empty text leaves the line
// ending in the two separating spaces.
std::string log_line(const std::string& moment_text, const calendar::t_block_key& key, const std::string& text);

// Appends the line for the current moment (DateTimeToStr of Now), creating
// the file when it is missing. Each entry opens and closes the file; a
// failure raises the platform's file error and leaves the file as it was.
// The lines of entries whose append failed are appended before the line of
// the next entry, in their order, with their own moments. The log is no
// more readable than the message file beside it.
void log_message(const std::string& path, const calendar::t_block_key& key, const std::string& text);

// The lines still waiting to reach the log at the path.
std::string lines_waiting_for_log(const std::string& path);

// The permission bits of the message file in the folder of the path (the
// limit of every file made from its content), nothing when it is missing.
platform::t_mode_cap message_file_bits(const std::string& sibling_path);

}  // namespace messages
