#pragma once
// The save of a run that shares its message file with other programs (a
// file-sync tool, an editor, a restore). What another program wrote is taken
// in first, but only once the file is still (see read_if_still): a file
// caught in the middle of being written is never merged and saved over. The
// new file goes in place only while the file there is still the one merged
// against; otherwise the merge is done again. And this run's saved records
// are never given up because a file that lacks them appeared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "messages/mess_list.h"
#include "messages/message_file.h"
#include "platform/datetime.h"
#include "platform/file_stamp.h"
#include "platform/still_file.h"

namespace messages {

// What the run knows of its message file between saves.
struct t_file_memory {
    // The file as this run last read or wrote it.
    std::optional<platform::t_file_stamp> stamp;
    // The records this run's last save wrote (none before the first save).
    t_mess_list last_saved;
    // The modification time of the file that save wrote.
    std::optional<int64_t> last_save_mtime_ns;
    // The file the last save replaced, while a writer may still be at it.
    std::unique_ptr<platform::t_left_file> left;
};

// When the file is being written by another program at the save.
enum class t_when_moving {
    put_off,   // nothing is written; the caller tries again later
    keep_both  // this run's records are saved and the other program's file is kept aside
};

struct t_guarded_save {
    bool saved = false;          // false: put off, nothing written
    bool took_outside = false;   // another program's records were taken in
    int kept_records = 0;        // records of the last save that the file lacked, kept
    std::string kept_aside;      // the path the other program's file now has (keep_both)
};

// The name a file kept aside gets beside the message file, before its suffix.
std::string kept_aside_stem(platform::t_date_time moment);
inline constexpr const char* kept_aside_suffix = ".dat";

// How often a save merges again when the file keeps changing between the
// merge and the rename, before it counts as being written.
inline constexpr int guarded_save_tries = 4;

// Saves mess_list (with what unread keeps) to the message file, as
// save_messages_archived does, after taking in another program's change.
// A failure raises its error with memory as it was.
t_guarded_save save_guarded(const std::string& message_path, const std::string& archive_path,
                            t_mess_list& mess_list, t_unread_part& unread, t_file_memory& memory,
                            int32_t expiry_days, platform::t_date_time now, t_when_moving when_moving,
                            int64_t now_ns);

}  // namespace messages
