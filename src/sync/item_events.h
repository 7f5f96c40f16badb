#pragma once
// An item of the item folder as the merge sees it: the event a block's
// message makes (the export's mapping, under the UID the sync keeps), and
// the blocks and texts an item from the server gives (the import's rules).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "calendar/block_key.h"
#include "ical/ical_import.h"
#include "platform/datetime.h"

namespace caldav_sync {

using calendar::t_block_key;

// One VCALENDAR holding the export's VEVENT for the block and text, with uid as its UID.
std::string item_of_block(const t_block_key& key, const std::string& text, const std::string& uid,
                          platform::t_date_time now);

// The server's own single event with SUMMARY set to the text (and DTSTAMP
// and LAST-MODIFIED to now), everything else it holds kept.
std::string with_summary(const std::string& item, const std::string& text, platform::t_date_time now);

// The UID this program gives the event of a block's message when it first
// sends it: the same for the same block and text, so that a sync done again
// after a kill writes the same item and sends nothing twice.
std::string own_uid(const t_block_key& key, const std::string& text);

// Past this many VEVENTs an item is skipped whole.
inline constexpr int max_events_per_item = 1000;

struct t_item_reading {
    std::string uid;
    bool series = false;                      // RRULE or RDATE: its messages are occurrences
    long long modified = 0;                   // LAST-MODIFIED, else DTSTAMP, as seconds (0: none)
    std::vector<ical::t_import_candidate> blocks;  // one per block, the first occurrence's text
    ical::t_ical_reading skips;               // what the import left out and why
};

// Nothing, with reason set, when the bytes are no iCalendar data, hold
// more than max_events_per_item events, or hold recurrences that were not
// followed before the deadline.
std::optional<t_item_reading> read_item_events(const std::string& bytes, platform::t_date_time now,
                                               std::string& reason,
                                               std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
inline constexpr const char* text_past_budget = "whose recurrences did not fit in the sync's time (read at a later sync)";

}  // namespace caldav_sync
