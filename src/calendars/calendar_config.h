#pragma once
// The calendars besides the own messages, as quillmer.cal keeps them: one
// section a calendar, in the order the user sees them. The own messages
// stay in quillmer.dat as they are and have no section here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

namespace calendars {

// The own messages in listings, and the word that asks for every calendar.
inline constexpr const char* own_calendar_name = "Messages";
inline constexpr const char* every_calendar_word = "all";
inline constexpr size_t max_name_length = 60;

enum class t_kind { subscription, server };
const char* kind_word(t_kind kind);

struct t_calendar_entry {
    std::string name;
    t_kind kind = t_kind::subscription;
    std::string url;     // as the user gave it (webcal:// kept)
    std::string folder;  // the copy's folder under quillmer.calendars/, [a-z0-9-] only
    uint32_t rgb = 0;    // 0xRRGGBB
    bool shown = true;
    bool reminders = false;
    // The last refresh: when (empty: never), whether it worked, why not, and
    // how many events of the years shown its copy gave.
    std::string refreshed;
    bool refresh_ok = false;
    std::string refresh_error;
    long long events = 0;
};

// A moment as an entry's refreshed= keeps it: YYYY-MM-DD HH:MM.
std::string refreshed_text(platform::t_date_time moment);

// The last refresh in words, as the listing and the Calendars dialog say it.
std::string refresh_words(const t_calendar_entry& entry);

struct t_calendar_config {
    std::vector<t_calendar_entry> calendars;

    // By name, letter case aside.
    t_calendar_entry* find(std::string_view name);
    const t_calendar_entry* find(std::string_view name) const;
};

// The file's text read leniently: unknown keys and lines are passed over, a
// bad value keeps its default, a folder name this program would not make is
// made again from the calendar's name, and a second section of a name
// already read is left out.
t_calendar_config parse_config(std::string_view bytes);
std::string config_text(const t_calendar_config& config);

// Raises platform::t_error when the name cannot be a new calendar's: empty,
// too long, with control characters, the own messages' name or "all", or
// the name of a calendar there is.
void check_new_name(const t_calendar_config& config, const std::string& name);

// A folder name for the calendar's copy, unused in config: its name in
// lower-case letters, digits and '-'.
std::string new_folder_name(const t_calendar_config& config, const std::string& name);
bool is_folder_name(std::string_view folder);

// "#RRGGBB" (letter case aside) as 0xRRGGBB, nothing for anything else.
std::optional<uint32_t> parse_colour(std::string_view text);
std::string colour_text(uint32_t rgb);
// The first colour of the fixed palette no calendar has yet. The palette is
// dark enough to read on the blocks and differs from their colours.
uint32_t default_colour(const t_calendar_config& config);

}  // namespace calendars
