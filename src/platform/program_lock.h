#pragma once
// The lock of a program folder as the program and its companion tool take
// it: the folder's own lock, and that of every other folder where one of the
// folder's files really lies (a quillmer.dat that is a link to a file
// elsewhere), so that two program folders sharing one message file exclude
// each other too. A folder that can be written but not read (mode 0300)
// cannot be opened to be locked: a lock file in it stands in (see
// program_lock_file_name), so that two copies there still exclude each other.
// The linked files themselves are locked too, by what they are (device and
// inode), so that one file reached through hard links from two program
// folders is not open twice either.
#include <string>
#include <vector>

#include "platform/folder_lock.h"

namespace platform {

// The lock file of a folder that cannot be opened: empty, left in place.
inline constexpr const char* program_lock_file_name = ".quillmer.lock";

class t_program_lock {
public:
    // Takes every lock without waiting: held when all are held, busy when
    // one is held elsewhere (none is kept then), unavailable when the program
    // folder itself can be locked in no way (errno_value says why). A folder
    // of a linked file that cannot be locked is left unlocked.
    t_folder_lock::t_result acquire(const std::string& folder, const std::vector<std::string>& linked_files);
    void release();
    bool held() const { return !fds_.empty(); }
    int errno_value() const { return errno_; }
    // The folders locked, the program folder first.
    const std::vector<std::string>& folders() const { return folders_; }
    // After busy: the folder (with its "/") from which the holder opened a
    // linked file, when that is known and is not the program folder given.
    const std::string& holder_folder() const { return holder_folder_; }

    t_program_lock() = default;
    t_program_lock(const t_program_lock&) = delete;
    t_program_lock& operator=(const t_program_lock&) = delete;
    ~t_program_lock() { release(); }

private:
    // Locks the file itself; false when another open of it holds the lock.
    bool lock_file(const std::string& folder, const std::string& file);

    std::vector<int> fds_;
    std::vector<std::string> folders_;
    std::string holder_folder_;
    int errno_ = 0;
};

// Whether some process holds the program lock of the folder now.
bool program_is_locked(const std::string& folder, const std::vector<std::string>& linked_files);

// The folder (with its "/") and name where a write to the path lands.
struct t_landing {
    std::string folder;
    std::string name;
};
t_landing landing_of(const std::string& path);

// Removes what killed saves left beside the final targets of the paths
// (".NAME.PID.N.tmp"); only for the holder of the program lock.
void remove_stale_temporaries_of(const std::vector<std::string>& paths);

}  // namespace platform
