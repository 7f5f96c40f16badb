#pragma once
// quillmere-messages: list, find, export and import on a program folder.
#include <ostream>
#include <string>
#include <vector>

namespace tool {

inline constexpr int exit_ok = 0;
inline constexpr int exit_error = 1;
inline constexpr int exit_usage = 2;

// Runs the command line (args without the program's own name) on the folder
// of this executable or the one --folder names, writing results to out and
// messages for the user to err. Gives the exit status.
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tool
