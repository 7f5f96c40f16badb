#pragma once
// Items that vdirsyncer must not see: a link (it would send the target's
// bytes to the server), a folder, FIFO or device (it would fail or wait on
// it), and a file that is not UTF-8 text (it fails the whole sync without
// naming the file). They are moved to a folder beside the item folder,
// where the user finds them, before vdirsyncer runs.
#include <string>
#include <vector>

#include "sync/item_folder.h"
#include "sync/sync_paths.h"

namespace caldav_sync {

inline constexpr const char* set_aside_folder_name = "set-aside";
// The skip reason of an item moved aside, as the summary tells it.
inline constexpr const char* set_aside_reason =
    "items that are links, not plain files or not text, moved to quillmer.sync/set-aside/";

// The folder beside the item folder that takes them.
std::string set_aside_folder(const t_sync_paths& paths);

// Moves the listing's odd items out of the item folder (never over a file
// already set aside) and takes them off the listing. Returns the names
// moved; one that could not be moved raises platform::t_error, so that
// vdirsyncer does not run on it.
std::vector<std::string> set_aside_odd_items(const t_sync_paths& paths, t_item_listing& listing);

}  // namespace caldav_sync
