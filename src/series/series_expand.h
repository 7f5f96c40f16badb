#pragma once
// The occurrences of a series, from the iCalendar engine's recurrence (the
// one the import follows): over a span of time for the view, the next few
// after a moment for the dialog and the listing, the last one for expiry.
#include <optional>
#include <string>
#include <vector>

#include "series/series.h"

namespace series {

struct t_occurrence {
    t_block_key key;
    std::string text;       // the series' text or the occurrence's own
    bool own_text = false;  // an override
};

// The blocks the rule gives, left-out ones included, whose starts lie in
// [from, to), in time order. The first block is always the first of them.
std::vector<t_block_key> rule_blocks(const t_series& s, platform::t_date_time from, platform::t_date_time to);

// The occurrences whose blocks start in [from, to): left-out ones are not
// among them, overrides carry their own text.
std::vector<t_occurrence> occurrences_in(const t_series& s, platform::t_date_time from, platform::t_date_time to);

// The first n occurrences whose blocks start at or after the moment.
std::vector<t_occurrence> next_occurrences(const t_series& s, platform::t_date_time from, int n);

// The block of the last occurrence the rule gives (left out or not);
// nothing for a series without end.
std::optional<t_block_key> last_rule_block(const t_series& s);

// Whether the rule gives this block.
bool gives_block(const t_series& s, const t_block_key& key);

}  // namespace series
