/*
 * Runs a command's body and turns the errors it raises into a line on err and an exit status.
 */
#include "tool/command_errors.h"

#include <new>

#include "platform/error.h"
#include "tool/commands.h"

namespace tool {

int run_reporting_errors(const std::string& command, std::ostream& err, const std::function<int()>& body)
{
    try {
        return body();
    } catch (const t_usage_error& e) {
        // command is read only now, after the body may have set it: "list" points to
        // 'quillmere-messages list --help', an empty one to 'quillmere-messages --help'.
        err << program_name << ": " << e.text << "\n"
            << "Try '" << program_name << (command.empty() ? "" : " " + command) << " --help'.\n";
        return exit_usage;
    } catch (const platform::t_error& e) {
        err << program_name << ": " << e.what() << "\n";
        return exit_error;
    } catch (const std::bad_alloc&) {
        err << program_name << ": out of memory\n";
        return exit_error;
    }
}

}  // namespace tool
