#pragma once
// One program folder has one user at a time. The program holds an advisory
// lock on its folder for as long as it runs; the companion tool takes the same
// lock for a change and tests it before it reads. The lock is flock() on the
// folder itself, opened as a directory: it needs no write permission, leaves no
// file behind and is released by the kernel when the holder dies.
#include <string>

namespace platform {

class t_folder_lock {
public:
    enum class t_result {
        held,       // this object holds the lock now
        busy,       // another open of the folder holds it (another process, or another lock here)
        unavailable // the folder could not be opened or locked; errno_value says why
    };

    t_folder_lock() = default;
    t_folder_lock(const t_folder_lock&) = delete;
    t_folder_lock& operator=(const t_folder_lock&) = delete;
    t_folder_lock(t_folder_lock&& other) noexcept;
    t_folder_lock& operator=(t_folder_lock&& other) noexcept;
    ~t_folder_lock();

    // Takes the lock without waiting. A folder given with or without its
    // trailing "/" is the same folder.
    t_result acquire(const std::string& folder);
    void release();

    bool held() const { return fd_ >= 0; }
    int errno_value() const { return errno_; }

private:
    int fd_ = -1;
    int errno_ = 0;
};

// Whether some process holds the folder's lock now, without keeping it.
// A folder that cannot be opened counts as free (nobody can hold it either).
bool folder_is_locked(const std::string& folder);

}  // namespace platform
