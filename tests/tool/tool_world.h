#pragma once
// The companion tool's tests: the world of the iCalendar tests, and one run
// of the command as the shell would start it.
#include <sstream>
#include <string>
#include <vector>

#include "ical/ical_world.h"
#include "tool/commands.h"

namespace test_support {

// One run of the command with these arguments, as the shell would give them.
struct t_run {
    int status;
    std::string out;
    std::string err;
};

inline t_run run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = tool::run_tool(args, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace test_support
