#pragma once
// The account's other calendars as quillmer.cal keeps them (kind server):
// what a setup's discovery found, turned into entries. A calendar found
// again keeps its entry as the user left it (name, colour, shown,
// reminders, its copy); a new one takes the server's display name, made
// unique among the calendars, and the server's colour where it gives one,
// else the palette's; an entry the server no longer lists goes, with its
// copy. Subscriptions are never touched.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendars/calendar_config.h"

namespace calendars {

struct t_server_calendar {
    std::string url;
    std::string name;    // the server's display name, or the URL's last segment where it has none
    std::string colour;  // as the server gives it; may be empty
};

struct t_server_change {
    std::vector<t_calendar_entry> added;
    std::vector<t_calendar_entry> removed;  // their copies are the caller's to remove
};

t_server_change take_server_calendars(t_calendar_config& config, const std::vector<t_server_calendar>& found);

// Every server entry taken out (the sync turned off).
std::vector<t_calendar_entry> drop_server_calendars(t_calendar_config& config);

// A server's "#RRGGBB" or "#RRGGBBAA" (the alpha dropped), letter case aside.
std::optional<uint32_t> server_colour(std::string_view text);

// A name for a new calendar from the server's: control characters and the
// blanks around taken off, cut to the names' length on a character's
// boundary, and made unique with " (2)", " (3)", ...
std::string server_calendar_name(const t_calendar_config& config, std::string_view name);

}  // namespace calendars
