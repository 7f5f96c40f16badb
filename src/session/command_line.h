#pragma once
// The program's command line: --help and --version print and end before any
// window opens; Qt's own options (-platform NAME, -reverse, ...) are Qt's;
// one .ics file as the only argument (a file opened from the file manager)
// is offered for import; anything else is wrong usage.
#include <string>
#include <vector>

namespace session {

// The exit status of wrong usage.
inline constexpr int exit_usage = 2;

struct t_command_line {
    enum class t_action { run, help, version, usage_error };
    t_action action = t_action::run;
    // What to print: the help or the version on standard output, the fault
    // (with a pointer to --help) on standard error.
    std::string text;
    // run: an .ics file to offer for import, as an absolute path; empty for none.
    std::string ics_file;
};

// Looks for --help (-h) and --version among the arguments as they come,
// before Qt has taken its options: the value after a Qt option that takes
// one (-style --help) is that option's. Anything else is left for later.
t_command_line early_request(const std::vector<std::string>& args);

// What is left once Qt has taken its own options: nothing, one .ics file
// (made absolute against the current folder), or wrong usage.
t_command_line leftover_arguments(const std::vector<std::string>& args);

}  // namespace session
