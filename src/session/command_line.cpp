/*
 * Sorts the program's arguments in two passes, each returning a t_command_line that says what to
 * do. early_request looks for help and version while Qt's options are still among the arguments,
 * so it must know which of them take a value. leftover_arguments judges what remains as one .ics
 * file, nothing, or wrong usage. Faults go through usage_error, which gives them one form.
 */
#include "session/command_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "platform/program_folder.h"
#include "settings/version.h"

namespace session {

namespace {

constexpr const char* program_name = "quillmere";

constexpr const char* help_text =
    "Usage: quillmere [--help] [--version] [Qt options] [FILE.ics]\n"
    "\n"
    "Quillmere, a calendar of nested blocks of time that you zoom into. It keeps\n"
    "its messages, settings and log in one folder (named at the end). Starting\n"
    "it again on a folder it already runs on brings that window forward.\n"
    "\n"
    "  FILE.ics    an iCalendar file to import: the window (the one running on the\n"
    "              folder, or a new one) shows what it would add and asks first\n"
    "  --help      show this text and end\n"
    "  --version   show the version and end\n"
    "\n"
    "Qt's own options work as in every Qt program, among them -platform NAME,\n"
    "-reverse, -style NAME and -qwindowgeometry WxH+X+Y.\n"
    "\n"
    "Exit status: 0 done, 1 something could not be saved, 2 wrong usage,\n"
    "3 the folder is in use by another copy.\n";

// Qt's options that take the next argument as their value; the options with
// none, and the -option=value forms, need no care here.
constexpr std::array<std::string_view, 15> qt_options_with_value = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-geometry", "-qwindowicon",        "-icon",          "-qwindowtitle", "-title",
    "-display",  "-name",               "-session",       "-style",  "-stylesheet",
};

// Drops one dash of two before the lookup, so "--platform" is found as "-platform".
// "-platform=NAME" doesn't match the table, which is right because its value isn't a separate
// argument.
bool takes_value(const std::string& arg)
{
    // Qt takes its options with one dash or two.
    const std::string_view name = arg.rfind("--", 0) == 0 ? std::string_view(arg).substr(1) : std::string_view(arg);
    return std::find(qt_options_with_value.begin(), qt_options_with_value.end(), name) !=
           qt_options_with_value.end();
}

t_command_line usage_error(const std::string& fault)
{
    return {t_command_line::t_action::usage_error,
            std::string(program_name) + ": " + fault + "\nTry '" + program_name + " --help'.\n", {}};
}

}  // namespace

t_command_line early_request(const std::vector<std::string>& args)
{
    // The first request found wins: "--version --help" shows the version. Unknown arguments are
    // passed over here and left for leftover_arguments.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h")
            return {t_command_line::t_action::help, help_text + platform::folder_in_use_text(), {}};
        if (a == "--version")
            return {t_command_line::t_action::version,
                    std::string(program_name) + " " + settings::program_version + "\n", {}};
        // Skips the option's value, so that in "-title --help" the second word is a title and not
        // a request for help. An option at the very end just ends the loop.
        if (takes_value(a))
            ++i;
    }
    return {};
}

namespace {

// The name of an iCalendar file, its extension in any case.
bool is_ics_name(const std::string& arg)
{
    // A bare ".ics" has no name before the extension and is refused; "A.ICS" passes. The cast to
    // unsigned char is needed because std::tolower is undefined for negative values other than
    // EOF.
    constexpr std::string_view extension = ".ics";
    if (arg.size() <= extension.size())
        return false;
    for (size_t i = 0; i < extension.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(arg[arg.size() - extension.size() + i])) != extension[i])
            return false;
    return true;
}

}  // namespace

t_command_line leftover_arguments(const std::vector<std::string>& args)
{
    // No arguments is the plain case and gives the default t_command_line, as early_request does
    // when it finds nothing.
    if (args.empty())
        return {};
    const std::string& first = args.front();
    // A lone "-" isn't taken for an option; it falls through to the last error, as does an empty
    // argument when it stands first.
    if (!first.empty() && first[0] == '-' && first != "-")
        return usage_error("unknown option " + first);
    if (args.size() == 1 && is_ics_name(first)) {
        t_command_line run;
        std::error_code error;
        // Made absolute so that the path means the same file whatever the reader's working
        // directory. lexically_normal tidies it without touching the disk: "/a/b/../c.ics" becomes
        // "/a/c.ics". If the working directory can't be read, the name is kept as given.
        const std::filesystem::path absolute = std::filesystem::absolute(first, error);
        run.ics_file = error ? first : absolute.lexically_normal().string();
        return run;
    }
    // Reached when an .ics name is followed by more arguments; the count told includes that first
    // one.
    if (args.size() > 1 && is_ics_name(first))
        return usage_error("takes one .ics file at most, was given " + std::to_string(args.size()) + " arguments");
    return usage_error("takes no argument but one .ics file, was given " + first);
}

}  // namespace session
