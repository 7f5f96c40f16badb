#pragma once
// What a CalDAV server says of a URL, read from its PROPFIND answers: whether
// the URL is a calendar, where its account keeps its calendars, and which
// calendars are there. The requests themselves are the caller's (the
// companion command makes them at setup; the window never waits on the
// network). Answers are outside input: only what is read here is taken.
#include <optional>
#include <string>
#include <vector>

namespace caldav_sync {

// The body of the first request, made with Depth 0 on the URL the user gave
// (and on an account's principal), and of the listing, made with Depth 1 on
// the calendar home.
extern const char* const propfind_body;

struct t_dav_resource {
    std::string href;          // as the server gave it (a path, or a whole URL)
    std::string display_name;  // may be empty
    std::string colour;        // Apple's calendar-color as given ("#RRGGBB" or "#RRGGBBAA"); may be empty
    bool collection = false;
    bool calendar = false;     // resource type calendar
    bool events = true;        // holds events (no component set given counts as yes)
    std::optional<std::string> principal;      // current-user-principal
    std::optional<std::string> calendar_home;  // calendar-home-set
};

// Each response of a multistatus body; nothing for a body that is no such XML.
std::optional<std::vector<t_dav_resource>> parse_multistatus(const std::string& body);

// The URL an href names, taken relative to the URL it was asked of.
std::string resolved_url(const std::string& base, const std::string& href);

// The name --calendar chooses a calendar by: its last path segment.
std::string calendar_segment(const std::string& href);

// Whether two URLs name one collection (a trailing "/" aside).
bool same_collection(const std::string& a, const std::string& b);

}  // namespace caldav_sync
