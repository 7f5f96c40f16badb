#pragma once
// An installed copy: its executable in a bin/ folder beside share/quillmere/,
// as a package or `cmake --install` lays it out. Such a copy may not write
// beside itself (the system's folders belong to the package manager), so it
// keeps the user's files in the user's data folder and reads only its own
// data files (the default background, the help document) from share/quillmere/.
#include <optional>
#include <string>

namespace platform {

// The share/quillmere/ folder of an installed copy whose executable lies in
// executable_folder (ending in "/"); none for any other copy.
std::optional<std::string> installed_data_folder(const std::string& executable_folder);

// $XDG_DATA_HOME/quillmere/ when that variable holds an absolute path (a
// relative one is to be ignored), else home/.local/share/quillmere/; empty
// when home is no absolute path either.
std::string user_data_folder(const char* xdg_data_home, const std::string& home);

// The user's home folder: $HOME, else the password database's entry.
std::string home_folder();

// Makes folder, and each missing folder above it, readable by the user
// alone (0700), as the user's data folders are meant to be. A folder that
// exists keeps its mode. False when it could not be made.
bool make_private_folder(const std::string& folder);

}  // namespace platform
