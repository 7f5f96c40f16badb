#pragma once
// What the edit line lets into a message: one line of the message file and
// of the log, whatever is typed or pasted.
#include <string>
#include <string_view>

namespace messages {

// The text with every CR, LF and Ctrl-Z (26) turned into a blank: a CR would
// end the record's line, a Ctrl-Z the message file, and a CR or LF would
// split the log's line of the entry. Every other byte is kept; in UTF-8 these
// bytes never stand inside a character, so the text stays valid.
std::string one_line_text(std::string_view text);

// Whether one_line_text would change the text.
bool breaks_lines(std::string_view text);

}  // namespace messages
