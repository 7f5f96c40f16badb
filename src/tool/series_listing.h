#pragma once
// What list, find and export show of the folder's repeating messages.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ical/ical_component.h"
#include "messages/mess_list.h"

namespace tool {

// The occurrences of the folder's series whose blocks lie within [from,
// to_end): from now to the end of the third year after this one where
// either is not given. They join the listing's records.
void add_occurrences(const std::string& folder, std::optional<platform::t_date_time> from,
                     std::optional<platform::t_date_time> to_end, messages::t_mess_list& listed);

// list --series: each series' first block and text, then its rule in words
// and what its occurrences hold of their own.
void list_series(const std::string& folder, std::ostream& out);

// Every series as one recurring event with its overrides, for the export.
std::vector<ical::t_component_ptr> series_for_export(const std::string& folder, platform::t_date_time now,
                                                     size_t& series_count);

}  // namespace tool
