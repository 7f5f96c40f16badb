#pragma once
// quillmere-messages sync: setting up, removing and running the two-way sync
// of a closed program's folder with a CalDAV server.
#include <ostream>
#include <string>
#include <vector>

namespace tool {

// Whether the command line's command is sync (after any --folder DIR).
bool is_sync_command(const std::vector<std::string>& args);

// Runs sync with its own options; gives the exit status as run_tool does.
int run_sync_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tool
