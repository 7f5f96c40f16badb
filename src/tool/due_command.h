#pragma once
// quillmere-messages due [--within MINUTES]: the messages whose reminder
// falls due within the next MINUTES, in list's form, whether the program's
// reminders are on or off.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tool {

// Runs the command line when its command is due and gives the exit status;
// gives nothing for any other command.
std::optional<int> run_due_if_asked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tool
