/*
 * Guards against losing what another program writes to a file while this one reads or replaces it.
 * read_if_still compares stamps around a read and hands out bytes only when nothing moved.
 * t_left_file watches a replaced file through its open descriptor, while keep_aside and
 * write_kept_copy put contents under a free name beside the real file. Both of these share
 * first_free_name, which leaves it to the creating call itself to find a name taken.
 */
#include "platform/still_file.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/text_file.h"

namespace platform {

int64_t wall_clock_ns()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Both ends are exclusive. With the clock at 10 s and a settle time of 1 s, a change at 9.5 s or
// 10.5 s is recent, but one at exactly 9 s or 11 s is not.
bool changed_lately(int64_t mtime_ns, int64_t now_ns)
{
    return mtime_ns > now_ns - settle_ns && mtime_ns < now_ns + settle_ns;
}

t_still_read read_if_still(const std::string& path, int64_t now_ns)
{
    t_still_read result;
    const auto before = file_stamp(path);
    if (!before)
        return result;
    // From here on each early return means "try later", even when the file vanishes during the
    // read; a later call then finds it missing.
    result.state = t_still_read::t_state::moving;
    struct stat info {};
    // What is no regular file is refused by the read with its own error,
    // however lately it changed.
    const bool regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (regular && changed_lately(before->mtime_ns, now_ns))
        return result;
    auto bytes = read_file_if_exists(path);
    const auto after = file_stamp(path);
    // The stamp after the read covers a rename in between as well: the path
    // then leads to another file.
    if (!bytes || after != before || static_cast<int64_t>(bytes->size()) != before->size)
        return result;
    result.state = t_still_read::t_state::still;
    result.bytes = std::move(*bytes);
    result.stamp = before;
    return result;
}

// The object owns the descriptor, so the caller must not close it as well.
t_left_file::~t_left_file() { ::close(fd_); }

std::optional<t_file_stamp> t_left_file::changed() const
{
    struct stat info {};
    // Asks the descriptor, not the path, which leads to the replacement by now. A failed fstat()
    // looks the same to the caller as no change.
    if (::fstat(fd_, &info) != 0)
        return std::nullopt;
    const t_file_stamp now{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                           static_cast<int64_t>(info.st_size),
                           static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
    if (now == stamp_)
        return std::nullopt;
    return now;
}

std::string t_left_file::bytes() const
{
    std::string out;
    char buffer[65536];
    for (off_t at = 0;;) {
        // Reading by explicit offset starts at 0 in every call and leaves the descriptor's
        // position alone, so bytes() can be called repeatedly. An interrupted read is retried at
        // the same offset.
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise_file_error(errno);
        }
        if (n == 0)
            return out;
        out.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

namespace {

std::string folder_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tries make(name) for stem + suffix, stem-2 + suffix and so on until it does
// not find the name taken; returns the name it made.
std::string first_free_name(const std::string& folder, const std::string& stem, const std::string& suffix,
                            const std::function<bool(const std::string&)>& make)
{
    // Tries stem, then stem-2 up to stem-99, each with the suffix, and raises EEXIST after that.
    // Failures other than a taken name must be thrown by make, since false just moves on to the
    // next number.
    for (int n = 1; n < 100; ++n) {
        std::string name = folder + stem;
        if (n > 1)
            name.append(1, '-').append(std::to_string(n));
        name += suffix;
        if (make(name))
            return name;
    }
    raise_file_error(EEXIST);
}

// A new file of the bytes, never over an existing one; false when the name is taken.
bool write_new_file(const std::string& name, const std::string& bytes, t_mode_cap bits)
{
    // O_EXCL makes the test for the name and the creation one step, so a file that appears
    // meanwhile is not overwritten. Execute bits are masked off: 0750 becomes 0640, which the
    // umask may narrow further.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          static_cast<mode_t>(bits.value_or(0644) & 0666));
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        raise_file_error(errno);
    }
    // A failed write or flush removes the new file, so that no cut copy stays under a name that
    // looks complete.
    try {
        write_all(fd, bytes);
        if (::fsync(fd) != 0)
            raise_file_error(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(name.c_str());
        throw;
    }
    if (::close(fd) != 0)
        raise_file_error(errno);
    return true;
}

}  // namespace

std::string keep_aside(const std::string& path, const std::string& stem, const std::string& suffix)
{
    // Links are resolved first, so that the second name is given to the file itself and lies in
    // its own folder, on the same file system, as a hard link requires.
    const std::string target = final_target_path(path);
    bool gone = false;
    const std::string aside = first_free_name(folder_of(target), stem, suffix, [&](const std::string& name) {
        if (::link(target.c_str(), name.c_str()) == 0)
            return true;
        if (errno == EEXIST)
            return false;
        if (errno == ENOENT) {
            gone = true;
            // True only ends the search for a name; none was made, and gone turns the result into
            // an empty string.
            return true;
        }
        // No hard links here: a copy of what it holds now.
        const auto bytes = read_file_if_exists(target);
        if (!bytes) {
            gone = true;
            return true;
        }
        return write_new_file(name, *bytes, permission_bits(target));
    });
    return gone ? std::string() : aside;
}

// Unlike keep_aside this stores the bytes given, not the file's present contents; the file at path
// lends only its folder and permission bits.
std::string write_kept_copy(const std::string& path, const std::string& stem, const std::string& suffix,
                            const std::string& bytes)
{
    const std::string target = final_target_path(path);
    return first_free_name(folder_of(target), stem, suffix, [&](const std::string& name) {
        return write_new_file(name, bytes, permission_bits(target));
    });
}

}  // namespace platform
