#pragma once
// The setup's check of the URL the user gave, by a few PROPFIND requests of
// the command's own: a calendar is taken as it is; an account (its principal
// or its folder of calendars) gives the list of its calendars, of which
// --calendar NAME chooses one. The password comes from the user's password
// command, run here as vdirsyncer runs it; it stays in memory.
#include <optional>
#include <string>
#include <vector>

#include "sync/calendar_discovery.h"
#include "sync/server_probe.h"

namespace tool {

using caldav_sync::t_account;

inline constexpr int dav_time_limit_ms = 30'000;

// The calendar URL to sync with. Raises platform::t_error in the user's words
// when the server cannot be asked, refuses the password, or the URL is no
// calendar and NAME chooses none of its account's (the calendars found are
// listed, with what --calendar takes for each).
std::string checked_calendar_url(const t_account& account, const std::optional<std::string>& choice);

// A calendar of events the account lists, as its listing gives it.
struct t_listed_calendar {
    std::string url;
    std::string name;  // the display name, else the URL's last segment
    std::string colour;
};

struct t_checked_calendar {
    std::string url;
    // The account's other calendars of events; nothing when the account
    // could not be listed (the reason in listing_failure).
    std::optional<std::vector<t_listed_calendar>> others;
    std::string listing_failure;
};

// The same check, which also lists the account's other calendars (the
// setup keeps them as read-only calendars).
t_checked_calendar checked_calendar(const t_account& account, const std::optional<std::string>& choice);

// The calendars of events of a calendar home's Depth 1 listing, but the one chosen.
std::vector<t_listed_calendar> other_calendars(const std::string& home,
                                               const std::vector<caldav_sync::t_dav_resource>& listing,
                                               const std::string& chosen);

}  // namespace tool
