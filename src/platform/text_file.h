#pragma once
// The user's files as plain bytes, with every system call's result tested.
// A failure raises the platform error that raise_file_error picks for its
// errno ("File access denied", "Disk full", "I/O error %d").
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Whether something exists at the path (a file, a folder, a link's target).
bool file_exists(const std::string& path);

// The whole file as bytes.
std::string read_whole_file(const std::string& path);
// The same, but a file that is not there gives nothing instead of an error.
std::optional<std::string> read_file_if_exists(const std::string& path);

// Appends the bytes at the end of the file, creating it when it is missing.
// The file is opened and closed by this call, so it is complete on disk
// after every append.
void append_to_file(const std::string& path, std::string_view bytes);

// Replaces the file's contents with the bytes so that a failure at any point
// leaves the old file whole: the bytes go to a new file in the same folder,
// are flushed to the disk and only then renamed over the old one. An existing
// file keeps its permissions; a link is followed and its target replaced.
void write_file_atomically(const std::string& path, std::string_view bytes);

}  // namespace platform
