/*
 * Builds the stamp from a single stat call; any failure of that call, not only a missing file,
 * gives no stamp.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace platform {

std::optional<t_file_stamp> file_stamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Nanoseconds are kept, so that changes within one second can differ.
    return t_file_stamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        static_cast<int64_t>(info.st_size),
                        static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

}  // namespace platform
