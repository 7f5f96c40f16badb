#pragma once
// What tells one version of a file from another without reading it: the file
// it is (device and inode), its size and its time of last change.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct t_file_stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtime_ns = 0;
    bool operator==(const t_file_stamp&) const = default;
};

// The stamp of the file at the path, a link followed; nothing when there is
// no file. Never raises.
std::optional<t_file_stamp> file_stamp(const std::string& path);

}  // namespace platform
