#pragma once
// quillmere-messages add: a plain message on a block, or a repeating one.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calendar/block_key.h"

namespace tool {

// Runs add when it is the command word of args; nothing otherwise.
std::optional<int> run_add_if_asked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// WHEN as the block it names: YYYY, YYYY-MM, YYYY-MM-DD, YYYY-MM-DD HH or
// YYYY-MM-DD HH:MM on a quarter-hour (a T may stand for the blank). Raises
// a usage error for anything else.
calendar::t_block_key block_of_when(const std::string& when);

}  // namespace tool
