#pragma once
// The folder the instance socket lives in: the user's runtime folder, or,
// where the session gives none (a plain X login, a cron job's display), a
// folder of the user's own under the system's temporary folder, so that a
// second start still reaches the running copy.
#include <optional>
#include <string>

namespace session {

// temp_root/quillmere-<uid>, made owner-only (0700) when missing. None when
// it cannot be made, or when what is there is a link, no folder, another
// user's, or open to others: nothing else may lead a copy to a socket.
std::optional<std::string> own_temp_folder(const std::string& temp_root);

// runtime_dir when it is set and not empty; otherwise own_temp_folder of
// temp_root. The instance socket's checks of the folder apply to either.
std::optional<std::string> socket_folder(const char* runtime_dir, const std::string& temp_root);

}  // namespace session
