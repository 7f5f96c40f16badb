#pragma once
// The message file of a program folder as the companion tool reads it: every
// record, whatever its age (expiry is the program's, at its start), and the
// file's own bytes, so that an import can keep them.
#include <optional>
#include <string>

#include "messages/message_file.h"

namespace messages {

struct t_folder_files {
    std::string folder;  // with its trailing "/"
    std::string message_path() const { return folder + messages::message_file_name; }
    std::string log_path() const;
};

struct t_folder_messages {
    bool file_exists = false;
    std::string bytes;              // the file as it is on disk
    messages::t_read_result reading;  // every record read; error and unread part of a damaged file
};

// Raises the platform's file error, with the file's path in front, when the
// file exists but cannot be read.
t_folder_messages read_folder_messages(const t_folder_files& files);

}  // namespace messages
