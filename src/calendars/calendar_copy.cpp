/*
 * Turns a folder of .ics files into a calendar's events. One listing in name order serves both the
 * stamp, made from names, sizes and change times without opening a file, and the reading, which
 * joins the files' bytes, has them read as iCalendar data and sorts the events found onto their
 * blocks. Comparing two stamps thus shows cheaply whether a copy needs reading again.
 */
#include "calendars/calendar_copy.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/text_file.h"

namespace calendars {

namespace {

namespace fs = std::filesystem;

struct t_item {
    std::string name;
    long long bytes = 0;
    // Raw ticks of the file clock, fit only for comparing with one another.
    long long changed = 0;
};

bool is_item_name(const std::string& name)
{
    // The length test refuses a bare ".ics", and the last one refuses hidden files. The ending
    // must be in lower case.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".ics") == 0 && name[0] != '.';
}

// The folder's items in name order; a link or anything else but a regular file is passed over.
std::vector<t_item> items_of(const std::string& folder)
{
    std::vector<t_item> items;
    // With error codes nothing is thrown for a folder that cannot be opened: the loop does not run
    // and the list is empty, which stamp_of_copy relies on.
    std::error_code error;
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code e;
        // is_regular_file follows links, so the link itself has to be asked about separately.
        if (!is_item_name(name) || it->is_symlink(e) || !it->is_regular_file(e))
            continue;
        const auto size = it->file_size(e);
        const auto time = it->last_write_time(e);
        items.push_back({name, e ? 0 : static_cast<long long>(size),
                         static_cast<long long>(time.time_since_epoch().count())});
    }
    // Directories list in no fixed order; without the sort an unchanged folder could give another
    // digest.
    std::sort(items.begin(), items.end(), [](const t_item& a, const t_item& b) { return a.name < b.name; });
    return items;
}

// Takes the digest so far and returns the next, so calls can be chained; their order counts.
uint64_t mixed(uint64_t digest, std::string_view bytes)
{
    for (unsigned char c : bytes)
        digest = (digest ^ c) * 1099511628211ULL;  // FNV-1a
    return digest;
}

// Works on the listed sizes, so a copy that is too large is refused before any of it is loaded. A
// copy exactly at a cap passes.
void check_caps(const std::vector<t_item>& items)
{
    long long total = 0;
    for (const t_item& item : items)
        total += item.bytes;
    if (static_cast<long long>(items.size()) > max_copy_items)
        throw platform::t_error("the calendar has " + std::to_string(items.size()) + " items, more than the " +
                                std::to_string(max_copy_items) + " a calendar may have");
    if (total > max_copy_bytes)
        throw platform::t_error("the calendar is " + std::to_string(total / (1024 * 1024)) +
                                " MB, more than the " + std::to_string(max_copy_bytes / (1024 * 1024)) +
                                " MB a calendar may have");
}

}  // namespace

t_copy_stamp stamp_of_copy(const std::string& folder)
{
    t_copy_stamp stamp;
    uint64_t digest = 14695981039346656037ULL;
    for (const t_item& item : items_of(folder)) {
        ++stamp.items;
        stamp.bytes += item.bytes;
        digest = mixed(digest, item.name);
        // The time goes in as it lies in memory, so digests compare only between machines of the
        // same byte order.
        digest = mixed(digest, std::string_view(reinterpret_cast<const char*>(&item.changed), sizeof item.changed));
    }
    stamp.digest = digest;
    return stamp;
}

std::string copy_bytes(const std::string& folder)
{
    const std::vector<t_item> items = items_of(folder);
    check_caps(items);
    std::string bytes;
    for (const t_item& item : items) {
        // The name is simply appended, so folder must end with a separator.
        const std::string path = folder + item.name;
        const std::string one = platform::read_whole_file(path);
        // Checked again on the bytes really read, as a file may have grown since the listing.
        if (static_cast<long long>(bytes.size() + one.size()) > max_copy_bytes)
            throw platform::t_error("the calendar grew over " + std::to_string(max_copy_bytes / (1024 * 1024)) +
                                    " MB while it was read");
        bytes += one;
        // Keeps the last line of one item from running into the first line of the next.
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += "\r\n";
    }
    return bytes;
}

t_copy_reading read_calendar_bytes(const std::string& bytes, platform::t_date_time now, int seconds_per_recurrence)
{
    t_copy_reading out;
    // An empty copy is a calendar without events, not faulty data, so it never reaches the reader.
    if (bytes.empty())
        return out;
    ical::t_import_options options;
    options.now = now;
    options.keep_begun = true;
    options.seconds_per_recurrence = seconds_per_recurrence;
    const ical::t_ical_reading reading = ical::read_ical(bytes, options);
    std::vector<t_event> events;
    events.reserve(reading.candidates.size());
    for (const ical::t_import_candidate& c : reading.candidates)
        events.push_back({c.key, c.start, c.text});
    out.events = t_calendar_events(std::move(events));
    out.skipped = reading.skipped_total();
    return out;
}

t_copy_reading read_copy(const std::string& folder, platform::t_date_time now, int seconds_per_recurrence)
{
    return read_calendar_bytes(copy_bytes(folder), now, seconds_per_recurrence);
}

}  // namespace calendars
