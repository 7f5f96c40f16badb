#include "platform/still_file.h"

#include <cerrno>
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

std::string keep_aside(const std::string& path, const std::string& stem, const std::string& suffix)
{
    const std::string target = final_target_path(path);
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    for (int n = 1; n < 100; ++n) {
        std::string aside = folder + stem;
        if (n > 1)
            aside.append(1, '-').append(std::to_string(n));
        aside += suffix;
        if (::link(target.c_str(), aside.c_str()) == 0)
            return aside;
        if (errno == ENOENT)
            return {};
        if (errno == EEXIST)
            continue;
        if (file_exists(aside))
            continue;
        const auto bytes = read_file_if_exists(target);
        if (!bytes)
            return {};
        write_file_atomically(aside, *bytes, permission_bits(target));
        return aside;
    }
    raise_file_error(EEXIST);
}

}  // namespace platform
