#include "platform/text_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string read_all(int fd)
{
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        raise_file_error(errno);
    if (S_ISDIR(info.st_mode))
        raise_file_error(EISDIR);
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

// A link is replaced by way of its target, so that the link survives.
std::string final_target(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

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

// A new file beside the target, under a name that no one else uses.
int create_temporary(const std::string& target, std::string& temp_path)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_path = folder_part(target) + "." + name_part(target) + "." + std::to_string(::getpid()) +
                    "." + std::to_string(++counter) + ".tmp";
        const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            raise_file_error(errno);
    }
    raise_file_error(EEXIST);
}

}  // namespace

bool file_exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string read_whole_file(const std::string& path)
{
    t_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        raise_file_error(errno);
    std::string bytes = read_all(fd.get());
    fd.close_checked();
    return bytes;
}

std::optional<std::string> read_file_if_exists(const std::string& path)
{
    t_fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        raise_file_error(errno);
    }
    std::string bytes = read_all(fd.get());
    fd.close_checked();
    return bytes;
}

void append_to_file(const std::string& path, std::string_view bytes)
{
    t_fd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        raise_file_error(errno);
    write_all(fd.get(), bytes);
    fd.close_checked();
}

void write_file_atomically(const std::string& path, std::string_view bytes)
{
    const std::string target = final_target(path);
    std::string temp_path;
    const int raw_fd = create_temporary(target, temp_path);
    try {
        t_fd fd(raw_fd);
        struct stat old {};
        if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
            ::fchmod(fd.get(), old.st_mode & 07777) != 0)
            raise_file_error(errno);
        write_all(fd.get(), bytes);
        if (::fsync(fd.get()) != 0)
            raise_file_error(errno);
        fd.close_checked();
        if (::rename(temp_path.c_str(), target.c_str()) != 0)
            raise_file_error(errno);
    } catch (...) {
        ::unlink(temp_path.c_str());
        throw;
    }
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

}  // namespace platform
