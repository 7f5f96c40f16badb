#pragma once
// The activity log: one line per message entry, only ever appended to.
#include <string>

#include "calendar/block_key.h"

namespace messages {

inline constexpr const char* log_file_name = "quillmer.log";

// "  " + moment + the key in 6, 4, 4, 4 and 4 characters + "  " + text + CR LF.
// The text is written as entered; a deletion's empty text leaves the line
// ending in the two separating spaces.
std::string log_line(const std::string& moment_text, const calendar::t_block_key& key, const std::string& text);

// Appends the line for the current moment (DateTimeToStr of Now), creating
// the file when it is missing. Each entry opens and closes the file; a
// failure raises the platform's file error.
void log_message(const std::string& path, const calendar::t_block_key& key, const std::string& text);

}  // namespace messages
