/*
 * Merges the calendars found on a server into the configuration, and takes them out again. Entries
 * are matched by URL, trailing slashes aside. Removal comes first, so a name freed by a vanished
 * calendar can go to a new one. The helpers turn a server's free-form name and colour into values
 * the configuration accepts.
 */
#include "calendars/server_entries.h"

#include <algorithm>

#include "platform/error.h"

namespace calendars {

namespace {

std::string without_slash(std::string url)
{
    while (url.size() > 1 && url.back() == '/')
        url.pop_back();
    return url;
}

bool same_url(const std::string& a, const std::string& b) { return without_slash(a) == without_slash(b); }

// Turns the exception check_new_name raises for a refused name into false, so that candidates can
// be tried in a loop.
bool usable(const t_calendar_config& config, const std::string& name)
{
    try {
        check_new_name(config, name);
        return true;
    } catch (const platform::t_error&) {
        return false;
    }
}

// Cut to at most bytes, never inside a UTF-8 sequence.
std::string cut(std::string text, size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // text[at] is the first byte cut off; while it is a continuation byte, the cut moves back to
    // the start of its character. With "abé" (4 bytes) cut to 3, text[3] is the second byte of
    // "é", so at becomes 2 and "ab" is left.
    size_t at = bytes;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    text.resize(at);
    return text;
}

std::string plain(std::string_view name)
{
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The comparison is unsigned so that UTF-8 bytes from 0x80 up are not taken for control
        // characters. A control character inside the name becomes a blank.
        out += u < 0x20 || u == 0x7f ? ' ' : c;
    }
    const size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::optional<uint32_t> server_colour(std::string_view text)
{
    if (text.size() == 9)
        text = text.substr(0, 7);
    return parse_colour(text);
}

std::string server_calendar_name(const t_calendar_config& config, std::string_view name)
{
    std::string base = plain(name);
    if (base.empty())
        base = "Calendar";
    // Room for the longest suffix a listing of one user's calendars needs.
    const std::string whole = cut(base, max_name_length);
    if (usable(config, whole))
        return whole;
    // Eight bytes hold a blank, two brackets and up to five digits. plain runs again because the
    // cut may leave a blank at the end.
    base = plain(cut(base, max_name_length - 8));
    // Tries one more candidate than there are calendars: with 3, n runs from 2 to 5. As a calendar
    // can hold only one of these names, clashes alone cannot use them all up.
    for (size_t n = 2; n <= config.calendars.size() + 2; ++n) {
        const std::string candidate = base + " (" + std::to_string(n) + ")";
        if (usable(config, candidate))
            return candidate;
    }
    throw platform::t_error("no name could be found for the server's calendar \"" + whole + "\"");
}

// Edits config in place and returns copies of the entries added and removed. An empty found
// removes every server entry.
t_server_change take_server_calendars(t_calendar_config& config, const std::vector<t_server_calendar>& found)
{
    t_server_change change;
    // Gone from the server: the entry goes.
    auto& all = config.calendars;
    for (auto it = all.begin(); it != all.end();) {
        const bool listed = std::any_of(found.begin(), found.end(),
                                        [&](const t_server_calendar& f) { return same_url(f.url, it->url); });
        if (it->kind == t_kind::server && !listed) {
            change.removed.push_back(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    for (const t_server_calendar& f : found) {
        // all already holds the entries added earlier in this loop, so a URL listed twice is added
        // once. A subscription with the same URL does not count as known.
        const bool known = std::any_of(all.begin(), all.end(), [&](const t_calendar_entry& c) {
            return c.kind == t_kind::server && same_url(c.url, f.url);
        });
        if (known)
            continue;
        t_calendar_entry entry;
        entry.kind = t_kind::server;
        entry.name = server_calendar_name(config, f.name);
        entry.url = f.url;
        // Name, folder and colour are chosen against the config with the earlier additions in it:
        // two new calendars called "Work" become "Work" and "Work (2)".
        entry.folder = new_folder_name(config, entry.name);
        const auto colour = server_colour(f.colour);
        entry.rgb = colour ? *colour : default_colour(config);
        all.push_back(entry);
        change.added.push_back(entry);
    }
    return change;
}

std::vector<t_calendar_entry> drop_server_calendars(t_calendar_config& config)
{
    std::vector<t_calendar_entry> dropped;
    auto& all = config.calendars;
    for (auto it = all.begin(); it != all.end();) {
        if (it->kind == t_kind::server) {
            dropped.push_back(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
    return dropped;
}

}  // namespace calendars
