#pragma once
// How every command of quillmere-messages ends on an error: a wrong command
// line with a pointer to the command's help and status 2, any other failure
// with its text and status 1.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace tool {

inline constexpr const char* program_name = "quillmere-messages";

// A wrong command line; its text is shown with a pointer to --help.
struct t_usage_error {
    std::string text;
};

// The value after the option at args[i], stepping i onto it; a usage error
// when the option is the last word.
inline const std::string& option_value(const std::vector<std::string>& args, size_t& i)
{
    if (i + 1 >= args.size())
        throw t_usage_error{args[i] + " needs a value"};
    return args[++i];
}

// Runs the command's body and gives its status; what it raises is told on
// err. command names the command whose --help a usage error points to (empty
// for the overview); it is read when the error is told.
int run_reporting_errors(const std::string& command, std::ostream& err, const std::function<int()>& body);

}  // namespace tool
