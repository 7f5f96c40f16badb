#pragma once
// Who holds the lock on a file: a second start on a message file that is
// open elsewhere (reached through a hard link in another program folder)
// names the folder it is open from. Read from the system's table of locks
// (/proc/locks) and the holder's open files; nothing when it cannot be told.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The path through which the process holding a flock() on the file of this
// device and inode opened it; nothing when no such lock or path is found
// (another user's process, no /proc).
std::optional<std::string> flock_holder_path(uint64_t device, uint64_t inode);

// The process id of a flock() on the file in the lines of /proc/locks.
std::optional<long> flock_holder_in(const std::string& locks_table, uint64_t device, uint64_t inode);

}  // namespace platform
