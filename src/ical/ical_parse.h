#pragma once
// iCalendar bytes into libical's components. The content lines are unfolded
// here and handed to libical one by one: libical's own line reader searches
// the whole line again for every piece it reads, which takes minutes on a
// SUMMARY of some megabytes.
#include <string_view>

#include "ical/ical_component.h"

namespace ical {

// Components nested deeper than this are refused before libical sees them:
// its freeing of a component tree goes as deep as the tree.
inline constexpr int max_component_depth = 16;

// The parameter that carries the blanks around a SUMMARY's value, which
// libical trims: "leading,trailing" counts of spaces and tabs, as the file had them.
inline constexpr const char* summary_blanks_parameter = "X-QUILLMERE-BLANKS";

// The root component (a VCALENDAR, or an XROOT holding several), or null
// when the bytes hold none. Raises platform::t_error for nesting deeper
// than max_component_depth.
t_component_ptr parse_ical(std::string_view bytes);

// The SUMMARY's text with the blanks libical trimmed put back; null when
// the event has no SUMMARY.
const char* raw_summary(icalcomponent* event, std::string& storage);

}  // namespace ical
