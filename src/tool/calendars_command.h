#pragma once
// quillmere-messages calendars: the calendars shown beside the own messages.
// Lists them, subscribes to a feed, refreshes, removes, shows, hides and
// colours them; works while Quillmere runs, which follows quillmer.cal.
#include <ostream>
#include <string>
#include <vector>

namespace tool {

// Whether the command line's command is calendars (after any --folder DIR).
bool is_calendars_command(const std::vector<std::string>& args);

// Runs calendars with its own words; gives the exit status as run_tool does.
int run_calendars_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tool
