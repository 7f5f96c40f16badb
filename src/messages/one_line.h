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

// An edit of the line from before to after, with one_line_text applied to
// what the edit brought in only: the part of after between what it shares
// with before at its start and at its end. A stored text shown in the line
// keeps its own bytes, a lone LF included, while the user edits around it.
std::string one_line_edit(std::string_view before, std::string_view after);

}  // namespace messages
