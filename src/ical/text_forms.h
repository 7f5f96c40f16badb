#pragma once
// The forms a message text takes outside the message file: as Unicode for
// iCalendar and for searching.
#include <string>
#include <string_view>

namespace ical {

// The text as UTF-8: valid UTF-8 sequences are kept, every other byte is read
// as Latin-1 (the 8-bit texts of older files).
std::string utf8_or_latin1(std::string_view bytes);

// The text as an event's SUMMARY: UTF-8, with the control characters other
// than TAB and LF (which iCalendar escapes) as blanks.
std::string summary_of(std::string_view mess);

// Whether needle occurs in text, ignoring case (both read as utf8_or_latin1).
bool contains_ignoring_case(std::string_view text, std::string_view needle);

}  // namespace ical
