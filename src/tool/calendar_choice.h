#pragma once
// --calendar NAME or --calendar all of list, find and due: which calendars'
// records they read. Without it, the own messages alone, as always.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "messages/mess_list.h"

namespace tool {

// Records of the chosen calendars, for the listing to read as it reads the
// own messages: the own records as they are, another calendar's events as
// records of their blocks (with --calendar all, each text after its
// calendar's name in brackets). A copy that cannot be read is told on err
// and left out. Raises platform::t_error for a name no calendar has.
messages::t_mess_list chosen_records(const std::string& folder, const std::optional<std::string>& choice,
                                     const messages::t_mess_list& own, std::ostream& err);

// The same, one list a calendar, for what reads a block's records as one
// message (the reminders): two calendars' events on one block stay two.
std::vector<messages::t_mess_list> chosen_lists(const std::string& folder, const std::optional<std::string>& choice,
                                                const messages::t_mess_list& own, std::ostream& err);

}  // namespace tool
