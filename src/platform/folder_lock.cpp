/*
 * Keeps the lock through an open descriptor of the folder: fd_ is -1 unless the lock is held, and
 * closing it gives the lock up. A move hands the descriptor over, so that two objects never close
 * the same one.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

t_folder_lock::t_folder_lock(t_folder_lock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), errno_(other.errno_)
{
}

t_folder_lock& t_folder_lock::operator=(t_folder_lock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = std::exchange(other.fd_, -1);
        errno_ = other.errno_;
    }
    return *this;
}

t_folder_lock::~t_folder_lock() { release(); }

t_folder_lock::t_result t_folder_lock::acquire(const std::string& folder)
{
    // Done even for the same folder, since a second open would meet this object's own lock and
    // report busy.
    release();
    errno_ = 0;
    const std::string path = folder.empty() ? std::string(".") : folder;
    // O_RDONLY, not O_PATH: flock() refuses descriptors opened for path only.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        errno_ = errno;
        return t_result::unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved before close, which may change errno.
        errno_ = errno;
        ::close(fd);
        return errno_ == EWOULDBLOCK ? t_result::busy : t_result::unavailable;
    }
    fd_ = fd;
    return t_result::held;
}

void t_folder_lock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor of the open file drops the lock
        fd_ = -1;
    }
}

bool folder_is_locked(const std::string& folder)
{
    t_folder_lock probe;
    // If the probe gets the lock, its destructor gives it up on return.
    return probe.acquire(folder) == t_folder_lock::t_result::busy;
}

}  // namespace platform
