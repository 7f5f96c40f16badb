#pragma once
// The local item folder that vdirsyncer keeps in step with the server: one
// .ics file per event. Everything in it may have come from the server, so it
// is read as untrusted: only regular files, never through a link, each of a
// bounded size; names this program makes come from UIDs by a safe mapping.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace caldav_sync {

// A larger item is skipped with its count, never read.
inline constexpr long long max_item_bytes = 1024 * 1024;

struct t_item_listing {
    std::map<std::string, std::string> bytes;  // by file name: every readable item
    std::set<std::string> present;             // every .ics name, read or not
    // The names of the items not read, by why.
    std::vector<std::string> too_large;        // larger than max_item_bytes
    std::vector<std::string> not_plain;        // links, folders, devices and other non-files
    std::vector<std::string> unreadable;       // could not be opened or read
};

// The .ics items of the folder (a missing folder holds none), hidden names
// included: vdirsyncer names the server's items as the server does.
t_item_listing list_items(const std::string& folder);

// The file name for an event's UID: the UID itself when it is short and of
// letters, digits and "-_.@" only, does not start with a dot and does not
// look like a digest's name, else a digest of it; always with ".ics" after
// it, never hidden, never a "/", "..", a control byte or more than 120 bytes.
std::string item_file_name(const std::string& uid);

// Writes the item atomically, refusing (platform::t_error) when something
// that is not a regular file stands at its name.
void write_item(const std::string& folder, const std::string& name, const std::string& bytes);
// Removes the item when it is a regular file; a missing one is no error.
void remove_item(const std::string& folder, const std::string& name);

}  // namespace caldav_sync
