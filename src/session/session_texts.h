#pragma once
// What the program says about its own session: a second copy, a folder that
// takes no files, a save that failed while running or at closing.
#include <functional>
#include <optional>
#include <string>

namespace session {

// The text the top-level handler would show for the error the handler
// raises; nothing when it runs to its end.
std::optional<std::string> failure_of(const std::function<void()>& handler);

// A second copy on a folder whose lock is held, by a running copy or by the
// companion tool while it changes the messages.
std::string folder_busy_text(const std::string& folder);

// Shown once at each start in a program folder where no file can be created.
std::string folder_unwritable_text(const std::string& folder);

// The once-per-run report of a save that failed while the program ran.
std::string autosave_failed_text(const std::string& message_path, const std::string& error);

// The question after a close whose save failed again. rescue_path is the copy
// just written, or empty with rescue_error saying why there is none.
std::string end_without_saving_text(const std::string& message_path, const std::string& error, int entries,
                                    int deletions, const std::string& rescue_path, const std::string& rescue_error);

// The notice of a message file that another program rewrote while this one
// ran: its records were taken in before the save.
std::string outside_change_text(const std::string& message_path);

}  // namespace session
