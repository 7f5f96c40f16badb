#pragma once
// A sync of the command holds its sync folder's lock as well as the program
// folder's, from the first to the last. A second sync waits for it, and so
// tells a running sync from a running window, which holds only the folder's.
#include "platform/folder_lock.h"
#include "sync/sync_paths.h"

namespace tool {

// How long a second sync waits for the first.
inline constexpr int sync_wait_ms = 60'000;
inline constexpr const char* text_sync_running =
    "a sync is already running on this folder and did not end within a minute. Nothing was changed.";

// The sync folder's lock, once no other sync holds it: raises
// platform::t_error with text_sync_running after wait_ms. A folder that is
// not there (no sync set up yet) gives a lock that holds nothing.
platform::t_folder_lock wait_for_sync(const caldav_sync::t_sync_paths& paths, int wait_ms = sync_wait_ms);

}  // namespace tool
