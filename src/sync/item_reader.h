#pragma once
// The readings of one sync's items. The merge out and the merge in look at
// the same items, and a recurring event's expansion may take seconds: each
// item's bytes are read once per sync, and all its recurrences together get
// a budget of time besides each event's own limit. An item whose
// recurrences the budget did not reach is skipped, and read at a later sync.
#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "sync/item_events.h"

namespace caldav_sync {

// The time one sync's expansions of recurrences may take in all.
inline constexpr int recurrence_budget_ms = 30'000;

class t_item_reader {
public:
    explicit t_item_reader(platform::t_date_time now, int budget_ms = recurrence_budget_ms);

    // read_item_events for the bytes, with the budget's deadline; the same
    // bytes again give the first reading.
    const std::optional<t_item_reading>& read(const std::string& bytes, std::string& reason);
    // The expansion is not wanted any more (the window ends): what is left
    // is read as past the budget.
    void cancel() { cancelled_ = true; }

    platform::t_date_time now() const { return now_; }
    // How many items were read, not taken from an earlier reading.
    long long reads() const { return reads_; }

private:
    struct t_entry {
        std::optional<t_item_reading> reading;
        std::string reason;
    };
    platform::t_date_time now_;
    std::chrono::steady_clock::duration left_;  // of the budget: only reading counts, not vdirsyncer's run
    std::map<std::string, t_entry> by_digest_;
    std::atomic<bool> cancelled_ = false;
    long long reads_ = 0;
};

}  // namespace caldav_sync
