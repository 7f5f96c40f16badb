#include "platform/text_file.h"

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/error.h"

namespace platform {

namespace {

// Closes the descriptor when the scope is left by an error.
class t_fd {
public:
    explicit t_fd(int fd) : fd_(fd) {}
    t_fd(const t_fd&) = delete;
    t_fd& operator=(const t_fd&) = delete;
    ~t_fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now, so that a failing close (a delayed write error) is seen.
    void close_checked()
    {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            raise_file_error(errno);
    }

private:
    int fd_;
};

std::string read_all(int fd)
{
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        raise_file_error(errno);
    if (info.st_size > 0)
        bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            raise_file_error(errno);
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
}

// A folder, FIFO, device node or socket is no file of the program's.
void refuse_unless_regular(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        raise_file_error(EACCES);
}

// The user's own write protection, honoured also where the process could
// write past it (root).
void refuse_unless_owner_may_write(const struct stat& info)
{
    if ((info.st_mode & S_IWUSR) == 0)
        raise_file_error(EACCES);
}

// Opens a file that the stat before found regular, or that is missing when
// flags create it. O_NONBLOCK keeps a FIFO that took the file's place since
// that stat from holding up the open; the fstat after it refuses anything
// that is not regular after all.
int open_regular(const std::string& path, int flags, mode_t mode = 0666)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        raise_file_error(errno == ENXIO ? EACCES : errno);  // ENXIO: a FIFO without a reader
    t_fd guard(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        raise_file_error(errno);
    refuse_unless_regular(info);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        raise_file_error(errno);
    return guard.release();
}

// The file opened for reading; nothing when it is missing and missing_ok.
std::optional<std::string> read_regular(const std::string& path, bool missing_ok)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT && missing_ok)
            return std::nullopt;
        raise_file_error(errno);
    }
    refuse_unless_regular(info);
    t_fd fd(open_regular(path, O_RDONLY));
    std::string bytes = read_all(fd.get());
    fd.close_checked();
    return bytes;
}

// The most links a path may pass through, as the kernel allows (ELOOP).
constexpr int max_link_hops = 40;

std::string folder_part(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where a write to the path lands: the path itself, or the end of its chain
// of symbolic links, so that the links survive the rename. info is the
// target's own stat, or nothing when the target does not exist yet.
std::string final_target(const std::string& path, std::optional<struct stat>& info)
{
    std::string current = path;
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat found {};
        if (::lstat(current.c_str(), &found) != 0) {
            if (errno != ENOENT)
                raise_file_error(errno);
            info.reset();
            return current;
        }
        if (!S_ISLNK(found.st_mode)) {
            info = found;
            return current;
        }
        std::string link(static_cast<size_t>(found.st_size > 0 ? found.st_size + 1 : PATH_MAX), '\0');
        for (;;) {
            const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
            if (length < 0)
                raise_file_error(errno);
            if (static_cast<size_t>(length) < link.size()) {
                link.resize(static_cast<size_t>(length));
                break;
            }
            link.resize(link.size() * 2);  // the link grew since the lstat
        }
        // A relative link is relative to the folder that holds it.
        current = !link.empty() && link.front() == '/' ? link : folder_part(current) + link;
    }
    raise_file_error(ELOOP);
}

// The new file takes the old one's owner and group where this process may
// give them (root may; a user may give a group of their own), and then its
// permission bits, which a change of owner could have cleared.
void take_over_ownership(int fd, const struct stat& old, mode_t cap)
{
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777 & cap) != 0)
        raise_file_error(errno);
}

constexpr mode_t new_file_mode = 0666;

mode_t cap_bits(t_mode_cap cap) { return cap ? static_cast<mode_t>(*cap) & 07777 : 07777; }

// A new file beside the target, under a name that no one else uses, made
// with the given bits (less the umask) so that it is never wider than the
// file it becomes.
int create_temporary(const std::string& target, std::string& temp_path, mode_t mode)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = folder_part(target) + "." + name_part(target) + "." + std::to_string(::getpid()) +
                    "." + std::to_string(++counter) + ".tmp";
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            raise_file_error(errno);
    }
    raise_file_error(EEXIST);
}

void flush_folder_of(const std::string& target)
{
    // The rename itself reaches the disk with the folder; the new file is
    // already complete, so a folder that cannot be flushed changes nothing
    // the user could act on.
    const std::string folder = folder_part(target).empty() ? "." : folder_part(target);
    const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

}  // namespace

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            raise_file_error(errno);
        }
        if (written == 0)
            raise_file_error(EIO);
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

bool file_exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string read_whole_file(const std::string& path)
{
    return *read_regular(path, false);
}

std::optional<std::string> read_file_if_exists(const std::string& path)
{
    return read_regular(path, true);
}

std::optional<std::string> read_picture_file(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    try {
        return read_regular(path, true);
    } catch (const t_error&) {
        return std::nullopt;
    }
}

t_mode_cap permission_bits(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<unsigned>(info.st_mode & 07777);
}

std::string final_target_path(const std::string& path)
{
    std::optional<struct stat> info;
    return final_target(path, info);
}

void append_to_file(const std::string& path, std::string_view bytes, t_mode_cap cap)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        refuse_unless_regular(info);
        refuse_unless_owner_may_write(info);
    } else if (errno != ENOENT) {
        raise_file_error(errno);
    }
    const mode_t limit = cap_bits(cap);
    t_fd fd(open_regular(path, O_WRONLY | O_APPEND | O_CREAT, new_file_mode & limit));
    struct stat before {};
    if (::fstat(fd.get(), &before) != 0)
        raise_file_error(errno);
    if ((before.st_mode & 07777 & limit) != (before.st_mode & 07777) &&
        ::fchmod(fd.get(), before.st_mode & 07777 & limit) != 0)
        raise_file_error(errno);
    try {
        write_all(fd.get(), bytes);
        // The log is the last copy of an entry until the message file is saved.
        if (::fsync(fd.get()) != 0)
            raise_file_error(errno);
    } catch (...) {
        // A part of the bytes would glue the next append onto it.
        if (::ftruncate(fd.get(), before.st_size) == 0)
            (void)::fsync(fd.get());
        throw;
    }
    fd.close_checked();
}

t_prepared_replacement::t_prepared_replacement(const std::string& path, std::string_view bytes, t_mode_cap cap)
{
    std::optional<struct stat> old;
    target_ = final_target(path, old);
    if (old) {
        refuse_unless_regular(*old);
        refuse_unless_owner_may_write(*old);
    }
    const mode_t limit = cap_bits(cap);
    const int raw_fd = create_temporary(target_, temp_path_, (old ? old->st_mode & 07777 : new_file_mode) & limit);
    try {
        t_fd fd(raw_fd);
        if (old)
            take_over_ownership(fd.get(), *old, limit);
        write_all(fd.get(), bytes);
        if (::fsync(fd.get()) != 0)
            raise_file_error(errno);
        fd.close_checked();
    } catch (...) {
        ::unlink(temp_path_.c_str());
        throw;
    }
    stamp_ = file_stamp(temp_path_);
}

t_prepared_replacement::~t_prepared_replacement()
{
    if (left_fd_ >= 0)
        ::close(left_fd_);
    if (!temp_path_.empty())
        ::unlink(temp_path_.c_str());
}

void t_prepared_replacement::commit()
{
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0)
        raise_file_error(errno);
    temp_path_.clear();
    flush_folder_of(target_);
}

bool t_prepared_replacement::commit_if_still(const std::optional<t_file_stamp>& expected)
{
    if (!expected) {
        // link() never replaces: a file that appeared meanwhile stays.
        if (::link(temp_path_.c_str(), target_.c_str()) != 0) {
            if (errno == EEXIST)
                return false;
            if (file_exists(target_))
                return false;
            commit();
            return true;
        }
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
        flush_folder_of(target_);
        return true;
    }
    if (file_stamp(target_) != expected)
        return false;
    if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            raise_file_error(errno);
        commit();  // no swap on this file system: the check above must do
        return true;
    }
    // temp_path_ now names the file that was the target.
    if (file_stamp(temp_path_) != expected) {
        if (::renameat2(AT_FDCWD, temp_path_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0)
            return false;
        // It cannot go back: it stays under the temporary's name rather
        // than being removed with it.
        const int error = errno;
        temp_path_.clear();
        raise_file_error(error);
    }
    left_fd_ = ::open(temp_path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
    flush_folder_of(target_);
    return true;
}

void write_file_atomically(const std::string& path, std::string_view bytes, t_mode_cap cap)
{
    t_prepared_replacement replacement(path, bytes, cap);
    replacement.commit();
}

}  // namespace platform
