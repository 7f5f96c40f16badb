#pragma once
// The program folder a command works on: the one --folder names, else the
// one this executable sits in.
#include <optional>
#include <string>

#include "messages/folder_messages.h"

namespace tool {

// The folder as a whole path with its trailing "/": a relative --folder is
// taken from the working folder, so that it names the same folder to every
// program the command runs (vdirsyncer runs in the sync folder). Raises
// platform::t_error "no such folder: ..." when it is none.
messages::t_folder_files command_folder(const std::optional<std::string>& given);

}  // namespace tool
