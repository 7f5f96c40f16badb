/*
 * Reads and writes the list of calendars as sections of key=value lines, and holds the rules for
 * their names, folders and colours. parse_config gathers a section in a pending entry, which
 * add_read admits, repairs or drops once the next section or the end of the text is reached;
 * config_text writes the same keys back. Names and folders are compared with the entries already
 * in the config, so the earlier of two rivals keeps its own. A name for a new calendar goes
 * through check_new_name, which throws where the reader would drop the section in silence.
 */
#include "calendars/calendar_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "platform/error.h"

namespace calendars {

namespace {

constexpr const char* section_line = "[calendar]";
constexpr const char* file_heading =
    "# Quillmere's calendars besides its own messages; quillmere-messages calendars changes them.\n";
// Bounds the part made from the calendar's name; a number appended to it may go beyond.
constexpr size_t max_folder_length = 40;

// Dark and saturated: readable on the yellow blocks and the silver band,
// apart from the titles' purple, the messages' blue and the present's red.
constexpr std::array<uint32_t, 8> palette = {0x1B7F3B, 0xD35400, 0x00838F, 0xAD1457,
                                              0x6D4C41, 0x827717, 0x37474F, 0x5E35B1};

// The lambda takes an unsigned char because tolower is undefined for the negative values a plain
// char may hold.
std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool same_name(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// Bytes from 0x80 up pass, so UTF-8 letters are allowed. A line break has to be caught, as it
// would split the name over two lines of the file.
bool has_control(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The carriage return is dropped at the end only, so that files with CRLF line ends read the same
// as those with LF.
std::string trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

bool folder_used(const t_calendar_config& config, const std::string& folder)
{
    return std::any_of(config.calendars.begin(), config.calendars.end(),
                       [&](const t_calendar_entry& c) { return c.folder == folder; });
}

// Keys arrive in lower case but values as written, so "Yes" counts as no. A key given twice keeps
// its last good value, and the order of the keys does not matter.
void take_value(t_calendar_entry& c, const std::string& key, const std::string& value)
{
    const auto yes = [](const std::string& v) { return v == "yes" || v == "1" || v == "true"; };
    if (key == "name")
        c.name = value;
    else if (key == "kind")
        c.kind = value == "server" ? t_kind::server : t_kind::subscription;
    else if (key == "url")
        c.url = value;
    else if (key == "folder")
        c.folder = value;
    else if (key == "colour") {
        if (const auto rgb = parse_colour(value))
            c.rgb = *rgb;
    } else if (key == "shown")
        c.shown = yes(value);
    else if (key == "reminders")
        c.reminders = yes(value);
    else if (key == "refreshed")
        c.refreshed = value;
    else if (key == "result") {
        // One line carries both fields: "ok" for success, any other text as the reason of the
        // failure.
        c.refresh_ok = value == "ok";
        c.refresh_error = c.refresh_ok ? std::string() : value;
    } else if (key == "events") {
        // A number at the start is enough ("12 events" gives 12); a negative count or no number
        // leaves the field as it was.
        long long n = 0;
        if (std::sscanf(value.c_str(), "%lld", &n) == 1 && n >= 0)
            c.events = n;
    }
}

// A calendar read from the file joins the config only with a usable name,
// and always with a folder of its own.
void add_read(t_calendar_config& config, t_calendar_entry c)
{
    // Outer blanks need no test here, unlike in check_new_name, because the values were trimmed
    // when their line was split.
    if (c.name.empty() || c.name.size() > max_name_length || has_control(c.name) ||
        same_name(c.name, own_calendar_name) || same_name(c.name, every_calendar_word) || config.find(c.name))
        return;
    // A folder value with a slash or a dot fails the test and is replaced, so the text of the file
    // cannot point the copy at another directory.
    if (!is_folder_name(c.folder) || folder_used(config, c.folder))
        c.folder = new_folder_name(config, c.name);
    config.calendars.push_back(std::move(c));
}

}  // namespace

// The file keeps these words too, and take_value knows a server only by this exact one.
const char* kind_word(t_kind kind) { return kind == t_kind::server ? "server" : "subscription"; }

// Seconds are dropped, so two refreshes within a minute leave the same text.
std::string refreshed_text(platform::t_date_time moment)
{
    const platform::t_date d = platform::decode_date(moment);
    const platform::t_time t = platform::decode_time(moment);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
    return buf;
}

std::string refresh_words(const t_calendar_entry& c)
{
    // For a server calendar only the time is told; the outcome and the error are left out.
    if (c.kind == t_kind::server)
        return c.refreshed.empty() ? "brought by the sync" : "brought by the sync " + c.refreshed;
    if (c.refreshed.empty())
        return "never refreshed";
    return "refreshed " + c.refreshed + ": " +
           (c.refresh_ok ? std::string("ok") : "failed (" + c.refresh_error + "), the last copy is shown");
}

// The pointer leads into the vector and is void once calendars are added or removed.
t_calendar_entry* t_calendar_config::find(std::string_view name)
{
    for (t_calendar_entry& c : calendars)
        if (same_name(c.name, name))
            return &c;
    return nullptr;
}

const t_calendar_entry* t_calendar_config::find(std::string_view name) const
{
    // The other overload changes nothing, so casting const away is harmless, and the result is
    // const again.
    return const_cast<t_calendar_config*>(this)->find(name);
}

t_calendar_config parse_config(std::string_view bytes)
{
    t_calendar_config config;
    // Empty until the first section line, which is how keys before it come to be passed over.
    std::optional<t_calendar_entry> current;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string line = trimmed(bytes.substr(at, end - at));
        // For a last line without a line break this steps beyond the end, which also ends the
        // loop.
        at = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // A new section closes the one before it. The entry is judged only now, since its name may
        // come after its other keys.
        if (line == section_line) {
            if (current)
                add_read(config, std::move(*current));
            // Replaces the moved-from entry with one of default values, so nothing carries over
            // from the last section.
            current.emplace();
            continue;
        }
        const size_t equals = line.find('=');
        if (!current || equals == std::string::npos)
            continue;
        // Only the first '=' splits the line: "url=x?a=1" gives the key "url" and the value
        // "x?a=1".
        take_value(*current, lower(trimmed(line.substr(0, equals))), trimmed(line.substr(equals + 1)));
    }
    // No section line follows the last section, so it is added here.
    if (current)
        add_read(config, std::move(*current));
    return config;
}

// Values are written without escaping and must hold no line break. The text is made from the
// entries alone, so comments and unknown keys of a file read earlier are not carried over.
std::string config_text(const t_calendar_config& config)
{
    std::string out = file_heading;
    for (const t_calendar_entry& c : config.calendars) {
        out += "\n";
        out += section_line;
        out += "\nname=" + c.name + "\nkind=" + kind_word(c.kind) + "\nurl=" + c.url + "\nfolder=" + c.folder +
               "\ncolour=" + colour_text(c.rgb) + "\nshown=" + (c.shown ? "yes" : "no") +
               "\nreminders=" + (c.reminders ? "yes" : "no") + "\n";
        // A calendar never refreshed gets none of these three lines, and reading it back leaves
        // the defaults, which say the same.
        if (!c.refreshed.empty())
            out += "refreshed=" + c.refreshed + "\nresult=" + (c.refresh_ok ? std::string("ok") : c.refresh_error) +
                   "\nevents=" + std::to_string(c.events) + "\n";
    }
    return out;
}

void check_new_name(const t_calendar_config& config, const std::string& name)
{
    // Comes first so that a name of blanks alone is reported as missing.
    if (trimmed(name).empty())
        throw platform::t_error("a calendar needs a name");
    // The reader trims values, so such a name would come back from the file changed.
    if (trimmed(name) != name)
        throw platform::t_error("a calendar's name neither begins nor ends with a blank");
    if (name.size() > max_name_length)
        throw platform::t_error("a calendar's name has at most " + std::to_string(max_name_length) + " bytes");
    if (has_control(name))
        throw platform::t_error("a calendar's name holds no control characters");
    if (same_name(name, own_calendar_name) || same_name(name, every_calendar_word))
        throw platform::t_error("\"" + name + "\" names the own messages or every calendar: choose another name");
    if (config.find(name))
        throw platform::t_error("there is a calendar named \"" + name + "\" already");
}

bool is_folder_name(std::string_view folder)
{
    // The eight extra characters leave room for '-' and up to seven digits from new_folder_name;
    // without them a long numbered folder would be refused at the next reading and renamed.
    return !folder.empty() && folder.size() <= max_folder_length + 8 &&
           std::all_of(folder.begin(), folder.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// Each run of other characters becomes one '-', with none at the start or the end: "Team A & B!"
// gives "team-a-b", and "team-a-b-2" if that is taken.
std::string new_folder_name(const t_calendar_config& config, const std::string& name)
{
    std::string base;
    for (char c : lower(name)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (plain)
            base += c;
        else if (!base.empty() && base.back() != '-')
            base += '-';
    }
    while (!base.empty() && base.back() == '-')
        base.pop_back();
    if (base.size() > max_folder_length)
        base.resize(max_folder_length);
    // Reached by a name without a single letter a-z or digit, such as one in another script.
    if (base.empty())
        base = "calendar";
    std::string folder = base;
    for (int n = 2; folder_used(config, folder); ++n)
        folder = base + "-" + std::to_string(n);
    return folder;
}

std::optional<uint32_t> parse_colour(std::string_view text)
{
    // Fixing the length first means exactly six digits follow, so the result stays within 24 bits.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint32_t rgb = 0;
    for (char c : text.substr(1)) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        // "1B" gives 1, then 1 * 16 + 11 = 27, which is 0x1B.
        rgb = rgb * 16 + static_cast<uint32_t>(digit);
    }
    return rgb;
}

std::string colour_text(uint32_t rgb)
{
    char buf[8];
    // The buffer holds just '#', six digits and the terminator; the mask keeps a larger value from
    // needing more digits.
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buf;
}

uint32_t default_colour(const t_calendar_config& config)
{
    for (uint32_t colour : palette)
        if (std::none_of(config.calendars.begin(), config.calendars.end(),
                         [&](const t_calendar_entry& c) { return c.rgb == colour; }))
            return colour;
    // With all eight colours in use they repeat by the number of calendars: the ninth calendar
    // gets the first colour, the tenth the second.
    return palette[config.calendars.size() % palette.size()];
}

}  // namespace calendars
