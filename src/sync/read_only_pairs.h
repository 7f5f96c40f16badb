#pragma once
// The account's other calendars, carried from the server to their local
// copies and never back: one vdirsyncer pair each, beside the messages' own
// pair in the same configuration. The server's side is a read-only storage,
// so vdirsyncer has no way to upload, change or delete anything there; a
// copy changed here is put back as the server has it (partial_sync revert),
// and where both changed the server wins. A calendar emptied on the server
// empties its copy: the copy is no one's data, so the deletion is always
// forced. These runs are apart from the messages' sync, so that a calendar
// that fails (gone from the server, say) never fails the messages'.
#include <string>
#include <vector>

#include "sync/child_leash.h"
#include "sync/sync_paths.h"
#include "sync/vdirsyncer_setup.h"

namespace caldav_sync {

// The configuration's sections for the calendars; user and fetch are the
// account's values as the configuration writes them (JSON). Raises
// platform::t_error for an id that is not [a-z0-9-] or a value with
// control characters.
std::string read_only_sections(const std::vector<t_read_only_calendar>& calendars, const std::string& user_value,
                               const std::string& fetch_value);

// The calendars a configuration written by this program holds.
std::vector<t_read_only_calendar> read_only_calendars(const std::string& config);

std::string read_only_pair(const std::string& id);

// The pairs of the folder's configuration whose copy's folder is there: a
// calendar removed by the user (calendars remove) is left out until the
// next setup finds it on the server again.
std::vector<std::string> present_read_only_pairs(const t_sync_paths& paths);

// vdirsyncer's arguments for the pairs ("discover" or "sync").
std::vector<std::string> read_only_arguments(const t_sync_paths& paths, const std::string& verb,
                                             const std::vector<std::string>& pairs);

// The command's way: the pairs synced, discovered first when vdirsyncer asks
// for it (a new setup, a changed configuration). Nothing to do is a success.
t_run bring_read_only(const t_sync_paths& paths, const t_leash& leash = vdirsyncer_leash);

}  // namespace caldav_sync
