#pragma once
// Reading a file that another program may be writing at this moment. A file
// is taken only when it is still: its stamp (identity, size, time of last
// change to the nanosecond) is the same before and after the read, and its
// last change lies at least a settle time back, since a writer that pauses
// between its writes leaves a file that is whole-looking but cut.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_stamp.h"

namespace platform {

// How long a file must have been left alone before it is taken as whole.
inline constexpr int64_t settle_ns = 1'000'000'000;

// The wall clock in nanoseconds, as file times count.
int64_t wall_clock_ns();

struct t_still_read {
    enum class t_state {
        still,    // bytes and stamp hold the file as it stood for the whole read
        moving,   // changed within the settle time or during the read: try later
        missing   // there is no file
    };
    t_state state = t_state::missing;
    std::string bytes;
    std::optional<t_file_stamp> stamp;
};

// Whether a file last changed at mtime_ns may still be being written at now_ns.
// A time far ahead of the clock (another machine's, a clock set back) is no
// sign of a writer at work, or such a file would never be taken.
bool changed_lately(int64_t mtime_ns, int64_t now_ns);

// Reads the file if it is still; raises the file's error when it cannot be
// read at all.
t_still_read read_if_still(const std::string& path, int64_t now_ns = wall_clock_ns());

// A file this process has just replaced, kept open: a writer that opened it
// a moment before the replacement may still be writing into it, and what it
// writes there is read back instead of being lost with the name.
class t_left_file {
public:
    // Takes over fd, an open of the file as it was replaced (stamp).
    t_left_file(int fd, const t_file_stamp& stamp) : fd_(fd), stamp_(stamp) {}
    t_left_file(const t_left_file&) = delete;
    t_left_file& operator=(const t_left_file&) = delete;
    ~t_left_file();

    // Its stamp now when it changed since it was replaced; nothing otherwise.
    std::optional<t_file_stamp> changed() const;
    // Its bytes now; raises the file error when they cannot be read.
    std::string bytes() const;

private:
    int fd_;
    t_file_stamp stamp_;
};

// Gives the file at path a second name in its folder, so that whatever a
// writer still puts into it stays under that name once the path is replaced:
// a hard link, or a copy of the bytes where the file system has none.
// The name is stem + suffix, or stem-2 + suffix and so on when that is
// taken. Returns the new name's path; empty when there is no file. Raises
// the platform's file error when neither can be made.
std::string keep_aside(const std::string& path, const std::string& stem, const std::string& suffix);

// Writes the bytes as a new file beside the file at path, named as for
// keep_aside; returns its path.
std::string write_kept_copy(const std::string& path, const std::string& stem, const std::string& suffix,
                            const std::string& bytes);

}  // namespace platform
