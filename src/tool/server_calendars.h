#pragma once
// The sync's side of the account's other calendars, for the companion
// command: what the setup found kept in quillmer.cal as read-only calendars
// (kind server) and written into vdirsyncer's configuration as read-only
// pairs, brought by each sync, and taken away by sync --off. The own
// messages are never touched by any of it.
#include <ostream>
#include <vector>

#include "calendars/calendar_paths.h"
#include "calendars/server_entries.h"
#include "sync/read_only_pairs.h"
#include "sync/sync_paths.h"
#include "tool/calendar_check.h"

namespace tool {

// The listing as the calendars' model takes it.
std::vector<calendars::t_server_calendar> server_calendars_of(const std::vector<t_listed_calendar>& listed);

// The read-only pairs of quillmer.cal's server entries; each copy's folder
// is named relative to the sync folder, where vdirsyncer runs.
std::vector<caldav_sync::t_read_only_calendar> read_only_of(const calendars::t_calendar_config& config);

// After a setup: the entries follow what the check listed (left as they
// are when the account could not be listed), the copies' folders are made,
// the configuration gets their pairs, and a first run brings them. Tells
// which calendars came along and which went. Raises platform::t_error.
void set_up_server_calendars(const caldav_sync::t_sync_paths& paths, const t_checked_calendar& checked,
                             const caldav_sync::t_account& account, std::ostream& out, std::ostream& err);

// After a sync of the messages: the pairs brought, and each entry's events
// counted for the listing. False (and why, on err) when they failed.
bool bring_server_calendars(const caldav_sync::t_sync_paths& paths, const caldav_sync::t_leash& leash,
                            std::ostream& err);

// sync --off: every server entry and its copy go. Raises platform::t_error
// when quillmer.cal cannot be changed.
void remove_server_calendars(const caldav_sync::t_sync_paths& paths);

}  // namespace tool
