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

// Appends the bytes at the end of the file, creating it when it is missing
// (a dangling link gets its target created). The file is opened, flushed to
// the disk and closed by this call, so it is complete on disk after every
// append.
void append_to_file(const std::string& path, std::string_view bytes);

// Replaces the file's contents with the bytes so that a failure at any point
// leaves the old file whole: the bytes go to a new file in the same folder,
// are flushed to the disk and only then renamed over the old one. An existing
// file keeps its permission bits, and its owner and group where the process
// may set them. A symbolic link is followed to its final target, which is
// replaced (or created, for a dangling link), so the link stays a link; a
// chain of links that does not end gives "I/O error 40".
void write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace platform
