#pragma once
// The user's files as plain bytes, with every system call's result tested.
// A failure raises the platform error that raise_file_error picks for its
// errno ("File access denied", "Disk full", "I/O error %d").
//
// Every file of the program is used only when it is a regular file or a
// symbolic link to one. Anything else (a folder, a FIFO, a device node, a
// socket) is refused with "File access denied" before it is opened for
// real, so that nothing can make the program wait in open() or read an
// endless device, and it is never replaced. A file whose owner has no write
// bit is refused for writing the same way, whoever runs the program: root
// could write it, but the user made it read-only.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_stamp.h"

namespace platform {

// Whether something exists at the path (a file, a folder, a link's target).
// Never raises: a link loop or an unreachable folder counts as nothing there.
bool file_exists(const std::string& path);

// The whole file as bytes.
std::string read_whole_file(const std::string& path);
// The same, but a file that is not there gives nothing instead of an error.
std::optional<std::string> read_file_if_exists(const std::string& path);

// The file's bytes, or nothing when it is missing, is not a regular file or
// cannot be read: for a picture that is read at every repaint, where a box
// at each pass would help nobody.
std::optional<std::string> read_picture_file(const std::string& path);

// Writes every byte to the open descriptor, going on after interruptions;
// a failure raises the platform's file error.
void write_all(int fd, std::string_view bytes);

// Permission bits a file made from another file's content may have at most
// (the other file's bits); nothing for no limit.
using t_mode_cap = std::optional<unsigned>;

// The permission bits of the file (a link followed), or nothing when there is
// none. Never raises.
t_mode_cap permission_bits(const std::string& path);

// Appends the bytes at the end of the file, creating it when it is missing
// (a dangling link gets its target created). The file is opened, flushed to
// the disk and closed by this call, so it is complete on disk after every
// append. The append is whole or not at all: on a failure the file is cut
// back to its old length before the error is raised. With a cap the file's
// bits become no wider than the cap (a new file's and an old one's alike).
void append_to_file(const std::string& path, std::string_view bytes, t_mode_cap cap = {});

// Where a write to the path lands: the path itself, or the end of its chain
// of symbolic links. A chain that does not end gives "I/O error 40".
std::string final_target_path(const std::string& path);

// Replaces the file's contents with the bytes so that a failure at any point
// leaves the old file whole: the bytes go to a new file in the same folder,
// are flushed to the disk and only then renamed over the old one. An existing
// file keeps its permission bits, and its owner and group where the process
// may set them. A symbolic link is followed to its final target, which is
// replaced (or created, for a dangling link), so the link stays a link; a
// chain of links that does not end gives "I/O error 40". With a cap the new
// file's bits are no wider than the cap, nor than the old file's.
void write_file_atomically(const std::string& path, std::string_view bytes, t_mode_cap cap = {});

// The same in two steps, for a caller that must know the new file is whole
// on the disk before it does something else: prepare writes and flushes the
// new file beside the target, commit renames it over the target. A prepared
// file that is not committed is removed when the object goes.
class t_prepared_replacement {
public:
    t_prepared_replacement(const std::string& path, std::string_view bytes, t_mode_cap cap = {});
    t_prepared_replacement(const t_prepared_replacement&) = delete;
    t_prepared_replacement& operator=(const t_prepared_replacement&) = delete;
    ~t_prepared_replacement();
    void commit();
    // Commits only while the target is still the file of the stamp (nothing
    // for a target that must not exist): false, with the target as it is
    // and the prepared file kept for another try, when it is some other file
    // by now. Where the system can swap the two files at once, the one swapped
    // out is checked again afterwards and, changed in between, swapped back.
    bool commit_if_still(const std::optional<t_file_stamp>& expected);
    // The new file's stamp, as it stays through the rename: what tells this
    // save's file from whatever another program puts there after it.
    std::optional<t_file_stamp> stamp() const { return stamp_; }
    // After commit_if_still: an open of the file it replaced, for a writer
    // that may still write into it (see t_left_file); -1 for none. The
    // caller closes it.
    int take_left_fd() { return std::exchange(left_fd_, -1); }

private:
    std::string target_;
    std::string temp_path_;
    std::optional<t_file_stamp> stamp_;
    int left_fd_ = -1;
};

}  // namespace platform
