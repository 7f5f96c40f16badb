#pragma once
// Files of the program's session that are not the user's documents: the
// rescue copy written when the message file cannot be, the test whether the
// program folder takes new files, and the temporaries a killed save left behind.
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace platform {

// Where rescue copies go: $XDG_STATE_HOME/quillmere/, or
// ~/.local/state/quillmere/ when that variable is unset or not absolute.
std::string rescue_folder();

// Writes the bytes to a new file in the rescue folder (created as needed,
// for the user alone), named after the moment, and flushes it to the disk.
// Returns the file's full path; a failure raises the platform's file error.
// The copy is for the user alone, and no more readable than cap allows.
std::string write_rescue_copy(std::string_view bytes, t_date_time moment, unsigned cap = 07777);

// Whether a new file can be created in the folder now. Tried for real (an
// unnamed file that vanishes at once) rather than guessed from permissions,
// which a read-only file system or an administrator's rights would fool.
bool folder_takes_new_files(const std::string& folder);

// Removes the temporaries that an interrupted replacement of one of the named
// files left in the folder (".NAME.PID.N.tmp", see write_file_atomically).
// Only for a caller that holds the folder's lock, so that no running writer's
// file is taken. Returns how many were removed; failures are left alone.
int remove_stale_temporaries(const std::string& folder, const std::vector<std::string>& names);

}  // namespace platform
