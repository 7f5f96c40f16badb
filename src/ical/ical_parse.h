#pragma once
// iCalendar text into libical's components, one event at a time, so that
// the reading of a large file never holds the tree of all its events. A
// scan finds each calendar's own properties and VTIMEZONEs (kept as a
// calendar without events) and where each VEVENT's lines lie; an event is
// parsed from its lines when it is read, and freed after. The content lines
// are unfolded here and handed to libical one by one: libical's own line
// reader searches the whole line again for every piece it reads, which
// takes minutes on a SUMMARY of some megabytes. A line ends at CR LF, LF or
// a lone CR.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ical/ical_component.h"

namespace ical {

// Components nested deeper than this are refused before libical sees them:
// its freeing of a component tree goes as deep as the tree.
inline constexpr int max_component_depth = 16;

// The parameter that carries the blanks around a SUMMARY's value, which
// libical trims: "leading,trailing" counts of spaces and tabs, as the file had them.
inline constexpr const char* summary_blanks_parameter = "X-QUILLMERE-BLANKS";

// The bytes of one VEVENT, from its BEGIN line to the end of its END line
// (or of the file, when it is cut short), and the calendar it belongs to.
struct t_event_span {
    size_t begin = 0;
    uint32_t length = 0;  // a file is read only up to some hundred megabytes
    uint32_t calendar = 0;
};

struct t_ical_layout {
    // Each VCALENDAR with its properties and VTIMEZONEs, without its events;
    // components outside any VCALENDAR (a bare VEVENT) count as one more.
    std::vector<t_component_ptr> calendars;
    bool holds_calendar = false;  // a VCALENDAR, or a VEVENT, VTODO or VJOURNAL outside one
    std::vector<t_event_span> events;  // the VEVENTs of the calendars, in file order
    long long to_dos_and_journals = 0;
    long long event_lines = 0;  // BEGIN:VEVENT lines, wherever they stand
};

// Raises platform::t_error for nesting deeper than max_component_depth.
t_ical_layout scan_ical(std::string_view text);

// The first component the text holds, its nested ones within; null when
// none. Components left open at the end are closed there.
t_component_ptr parse_component(std::string_view text);

// The SUMMARY's text with the blanks libical trimmed put back; null when
// the event has no SUMMARY.
const char* raw_summary(icalcomponent* event, std::string& storage);

}  // namespace ical
