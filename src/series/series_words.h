#pragma once
// A series as a reader sees it: its rule in words ("Every week on Monday and
// Thursday, until 30 Jun 2027") and its next occurrences, in English as the
// command's listing is, so that what a script reads does not change with
// the locale.
#include <string>
#include <vector>

#include "series/series.h"
#include "series/series_expand.h"

namespace series {

std::string rule_in_words(const t_rule& rule, const t_block_key& first);

// "30 Jun 2027".
std::string day_in_words(platform::t_date_time day);

// How many occurrences the dialog and the listing show ahead.
inline constexpr int occurrences_shown = 5;

// The next occurrences_shown occurrences at or after from, each as the
// block in words, two spaces and its text.
std::vector<std::string> next_occurrences_in_words(const t_series& s, platform::t_date_time from);

}  // namespace series
