/*
 * Takes a set of flock() locks as one: either all that can be had are held, or none is kept.
 * acquire() first gathers the distinct folders, locks them with the program folder in front, then
 * locks the linked files themselves. Each lock lives as long as its descriptor in fds_, so
 * release() and the destructor drop the locks by closing. Nothing here waits for a lock; one held
 * elsewhere ends the attempt as busy.
 */
#include "platform/program_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/lock_holder.h"
#include "platform/session_files.h"
#include "platform/text_file.h"

namespace platform {

namespace {

// File names are appended straight to the result, so it must end in "/"; an empty folder means the
// current one.
std::string with_slash(const std::string& folder)
{
    if (folder.empty())
        return "./";
    return folder.back() == '/' ? folder : folder + "/";
}

// The folder's inode, to tell one folder reached by two paths.
bool same_folder(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Returns at once when the lock is held elsewhere, with errno EWOULDBLOCK for the caller to tell
// apart from other failures.
int flock_now(int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// The folder itself opened as a directory or, where it cannot be read, its
// lock file; -1 with errno set when neither opens.
int open_lockable(const std::string& folder)
{
    // Only EACCES leads on to the lock file; any other error, such as a missing folder, goes back
    // to the caller in errno.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0 || errno != EACCES)
        return fd;
    const std::string file = folder + program_lock_file_name;
    // O_NOFOLLOW: a link put in the lock file's place is not followed.
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
}

// The folder part of a path, with its "/".
std::string landing_of_name(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

// Follows links to the file a write would reach: a path ending at /data/quillmer.dat gives
// "/data/" and "quillmer.dat". Where the target cannot be worked out, the path is split as it
// stands.
t_landing landing_of(const std::string& path)
{
    std::string target;
    try {
        target = final_target_path(path);
    } catch (const t_error&) {
        target = path;
    }
    const auto slash = target.rfind('/');
    if (slash == std::string::npos)
        return {"./", target};
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

t_folder_lock::t_result t_program_lock::acquire(const std::string& folder,
                                                const std::vector<std::string>& linked_files)
{
    // Locks of an earlier call must go first: flock() belongs to each separate open, so this
    // object's own old locks would make the new attempt busy.
    release();
    errno_ = 0;
    holder_folder_.clear();
    std::vector<std::string> wanted{with_slash(folder)};
    for (const std::string& file : linked_files) {
        const std::string there = landing_of(file).folder;
        // A folder reached by two paths is listed once, since locking it through a second open
        // would clash with the first.
        bool known = false;
        for (const std::string& w : wanted)
            known = known || same_folder(w, there);
        if (!known)
            wanted.push_back(there);
    }
    for (size_t i = 0; i < wanted.size(); ++i) {
        const int fd = open_lockable(wanted[i]);
        if (fd < 0) {
            // Only the program folder, at index 0, is indispensable. errno is saved before
            // release(), whose close() calls may change it.
            if (i == 0) {
                errno_ = errno;
                release();
                return t_folder_lock::t_result::unavailable;
            }
            continue;
        }
        if (flock_now(fd) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                errno_ = error;
                release();
                return t_folder_lock::t_result::busy;
            }
            if (i == 0) {
                errno_ = error;
                release();
                return t_folder_lock::t_result::unavailable;
            }
            continue;
        }
        fds_.push_back(fd);
        folders_.push_back(wanted[i]);
    }
    for (const std::string& file : linked_files)
        if (!lock_file(wanted[0], file)) {
            // Set outright, because the search for the holder inside lock_file may have left
            // another value in errno.
            errno_ = EWOULDBLOCK;
            release();
            return t_folder_lock::t_result::busy;
        }
    return t_folder_lock::t_result::held;
}

// True means only that no other holder was met: a file that is missing, not regular, unreadable or
// not lockable also gives true, without a lock being kept.
bool t_program_lock::lock_file(const std::string& folder, const std::string& file)
{
    struct stat info {};
    // Only a regular file is opened: nothing else can make open() wait.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return true;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;  // unreadable: nothing is shared through it either
    // The path may have come to lead elsewhere between stat() and open(), so the opened file is
    // checked again, and its own device and inode serve to look up the holder.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return true;
    }
    if (flock_now(fd) == 0) {
        // No folder is added for it, so fds_ can be longer than folders_.
        fds_.push_back(fd);
        return true;
    }
    const int error = errno;
    ::close(fd);
    if (error != EWOULDBLOCK)
        return true;
    if (const auto path = flock_holder_path(opened.st_dev, opened.st_ino)) {
        const std::string there = landing_of_name(*path);
        if (!same_folder(there, folder))
            holder_folder_ = there;
    }
    return false;
}

// Leaves errno_ and holder_folder_ alone, because acquire() calls this on its way out and the
// caller reads them afterwards.
void t_program_lock::release()
{
    for (const int fd : fds_)
        ::close(fd);
    fds_.clear();
    folders_.clear();
}

// Takes the locks for a moment and drops them with the probe. An unavailable folder counts as not
// locked; a lock held by this very process counts as locked.
bool program_is_locked(const std::string& folder, const std::vector<std::string>& linked_files)
{
    t_program_lock probe;
    return probe.acquire(folder, linked_files) == t_folder_lock::t_result::busy;
}

void remove_stale_temporaries_of(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        const t_landing landing = landing_of(path);
        remove_stale_temporaries(landing.folder, {landing.name});
    }
}

}  // namespace platform
