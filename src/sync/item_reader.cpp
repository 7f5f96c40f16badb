/*
 * Reads items through a map keyed by the digest of their bytes and charges each first reading to
 * one shared budget. Failures are kept with their reason too, so the same bytes are not tried
 * again by this reader.
 */
#include "sync/item_reader.h"

#include <algorithm>

#include "sync/sync_state.h"

namespace caldav_sync {

t_item_reader::t_item_reader(platform::t_date_time now, int budget_ms)
    : now_(now), left_(std::chrono::milliseconds(budget_ms))
{
}

const std::optional<t_item_reading>& t_item_reader::read(const std::string& bytes, std::string& reason)
{
    auto [entry, added] = by_digest_.try_emplace(digest_of(bytes));
    if (added) {
        ++reads_;
        using t_clock = std::chrono::steady_clock;
        const t_clock::time_point begun = t_clock::now();
        // After cancel() the deadline already lies in the past.
        const t_clock::time_point deadline = cancelled_ ? t_clock::time_point::min() : begun + left_;
        entry->second.reading = read_item_events(bytes, now_, entry->second.reason, deadline);
        // Never below zero: once the budget is spent, a new item's deadline is the moment its
        // reading begins.
        left_ -= std::min(left_, t_clock::now() - begun);
    }
    reason = entry->second.reason;
    return entry->second.reading;
}

}  // namespace caldav_sync
