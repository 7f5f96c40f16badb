#pragma once
// The setup's check of the URL the user gave, by a few PROPFIND requests of
// the command's own: a calendar is taken as it is; an account (its principal
// or its folder of calendars) gives the list of its calendars, of which
// --calendar NAME chooses one. The password comes from the user's password
// command, run here as vdirsyncer runs it; it stays in memory.
#include <optional>
#include <string>

#include "sync/server_probe.h"

namespace tool {

using caldav_sync::t_account;

inline constexpr int dav_time_limit_ms = 30'000;

// The calendar URL to sync with. Raises platform::t_error in the user's words
// when the server cannot be asked, refuses the password, or the URL is no
// calendar and NAME chooses none of its account's (the calendars found are
// listed, with what --calendar takes for each).
std::string checked_calendar_url(const t_account& account, const std::optional<std::string>& choice);

}  // namespace tool
