/*
 * Loads the configuration, edits it under a lock and deletes a calendar's folders. An edit runs as
 * one sequence: make the copies' folder, lock it, read the file afresh, let the callback change
 * it, then write. Failures in that sequence are raised, while those of a deletion are dropped.
 */
#include "calendars/calendar_store.h"

#include <cstring>
#include <filesystem>

#include "platform/error.h"
#include "platform/folder_lock.h"
#include "platform/text_file.h"

namespace calendars {

namespace {

constexpr const char* text_busy =
    "the calendars are being changed by another quillmere-messages or the window: try again in a moment";

}  // namespace

t_calendar_config load_config(const t_calendar_paths& paths)
{
    const std::optional<std::string> bytes = platform::read_file_if_exists(paths.config());
    return bytes ? parse_config(*bytes) : t_calendar_config{};
}

void change_config(const t_calendar_paths& paths, const std::function<bool(t_calendar_config&)>& change)
{
    // The folder must exist before it can be locked, and on a first run nothing may have made it
    // yet.
    std::error_code error;
    std::filesystem::create_directories(paths.copies(), error);
    if (error)
        throw platform::t_error(paths.copies() + ": cannot be made (" + error.message() + ")");
    platform::t_folder_lock lock;
    switch (lock.acquire(paths.copies())) {
    case platform::t_folder_lock::t_result::held: break;
    case platform::t_folder_lock::t_result::busy: throw platform::t_error(text_busy);
    case platform::t_folder_lock::t_result::unavailable:
        throw platform::t_error(paths.copies() + ": cannot be locked (" + std::strerror(lock.errno_value()) + ")");
    }
    // Read only once the lock is held: a configuration loaded earlier could lack another process's
    // change, and writing it back would undo that change.
    t_calendar_config config = load_config(paths);
    if (!change(config))
        return;
    try {
        platform::write_file_atomically(paths.config(), config_text(config));
    } catch (const platform::t_error& e) {
        throw platform::t_error(paths.config() + ": " + e.what());
    }
}

void remove_copy(const t_calendar_paths& paths, const t_calendar_entry& entry)
{
    // The paths are made by plain concatenation and removed with all they hold. An empty folder
    // name, for one, would make copy() name the folder of all the copies.
    if (!is_folder_name(entry.folder))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(paths.copy(entry), ignored);
    std::filesystem::remove_all(paths.work(entry), ignored);
}

}  // namespace calendars
