/*
 * Builds the sentences shown for a busy or unwritable folder, failed saves and outside changes,
 * and turns an exception into its text. The builders only join strings and keep no state, so
 * paths, errors and counts all come from the caller.
 */
#include "session/session_texts.h"

#include <exception>
#include <new>

namespace session {

namespace {

std::string counted(int count, const char* one, const char* many)
{
    // Only 1 takes the singular: 1 gives "1 entry", while 0 gives "0 entries".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string file_name_of(const std::string& path)
{
    // "/tmp/x.dat" gives "x.dat"; a path without a slash comes back whole.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::string> failure_of(const std::function<void()>& handler)
{
    // The same texts as the top-level handler's, so that a message is worded
    // alike wherever it is shown.
    try {
        // An empty handler throws std::bad_function_call, so it too ends as a text, through the
        // catch for std::exception.
        handler();
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its catch must stand first, or the
        // library's own wording would be shown instead.
        return std::string("Out of memory");
    } catch (const std::exception& error) {
        return std::string(error.what());
    } catch (...) {
        return std::string("Unexpected error");
    }
}

std::string outside_change_text(const std::string& message_path)
{
    return "Another program changed " + message_path + "; its messages were kept beside yours.";
}

std::string folder_busy_text(const std::string& folder)
{
    return "Quillmere is already running from this folder, or another program is changing its messages "
           "right now:\n" +
           folder +
           "\n\nUse the Quillmere window that is already open, or wait until the change is finished and start "
           "Quillmere again. This copy ends without touching any file.";
}

std::string folder_unwritable_text(const std::string& folder)
{
    return "Quillmere keeps your messages and settings in files beside the program, but nothing can be "
           "written in its folder:\n" +
           folder +
           "\n\nMessages you enter now cannot be saved there. To keep them, install Quillmere for yourself in "
           "a folder you can write to, for example with its per-user installer (scripts/install), which puts "
           "it in ~/.local/share/quillmere/.";
}

std::string autosave_failed_text(const std::string& message_path, const std::string& error)
{
    return "Your messages could not be saved to " + message_path + ":\n" + error +
           "\n\nThey are kept while Quillmere runs. The next entry and closing try again.";
}

std::string end_without_saving_text(const std::string& message_path, const std::string& error, int entries,
                                    int deletions, const std::string& rescue_path, const std::string& rescue_error)
{
    // With entries 1 and deletions 0 the second paragraph begins "1 entry and 0 deletions of this
    // run".
    std::string text = "Your messages still cannot be saved to " + message_path + ":\n" + error + "\n\n" +
                       counted(entries, "entry", "entries") + " and " +
                       counted(deletions, "deletion", "deletions") + " of this run are not saved there.\n\n";
    // An empty rescue_path alone decides which paragraph is used; rescue_error is read only then.
    if (!rescue_path.empty())
        text += "A copy of all your messages was written to\n" + rescue_path + "\n\n";
    else
        text += "No copy of them could be written either:\n" + rescue_error + "\n\n";
    // The full path already stands in the first line, so the question names the file alone.
    text += "End Quillmere without saving " + file_name_of(message_path) + "?";
    return text;
}

}  // namespace session
