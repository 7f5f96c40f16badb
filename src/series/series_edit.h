#pragma once
// The changes a user makes to series: a new one, one occurrence's own text,
// the text of every one, an occurrence left out, the end moved before an
// occurrence, a series removed. Each returns what the log says of it.
#include <string>

#include "series/series.h"

namespace series {

// What the activity log's text field carries after the text for a change of
// a series, so that its lines are told from those of plain messages.
enum class t_change {
    made,            // a new series, or its rule or text set in the dialog
    this_one,        // one occurrence's own text
    every_one,       // the text of every occurrence
    deleted_this,    // one occurrence left out
    deleted_later,   // this occurrence and the later ones
    deleted_every,   // the whole series
};

// Checks the series (its text, its first block and rule), moves a weekly
// first block on to a chosen weekday, and adds it, or replaces the series of
// the same UID in its place. Raises platform::t_error with the reason.
t_series& put_series(t_series_book& book, t_series s);

// An occurrence's own text; the series' text again drops the override.
void change_this_one(t_series& s, const t_block_key& key, const std::string& text);
// Every occurrence's text; the occurrence's own text gives way to it.
void change_every_one(t_series& s, const t_block_key& key, const std::string& text);
void delete_this_one(t_series& s, const t_block_key& key);
// Ends the series before the occurrence; at its first one the series goes.
void delete_this_and_later(t_series_book& book, const std::string& uid, const t_block_key& key);
void delete_series(t_series_book& book, const std::string& uid);

// The text of the log line of a change: the text entered (empty for a
// deletion), then two spaces and the change in brackets, such as
// "Team meeting  [repeats: Every week on Monday]" or "  [deleted: only this one]".
std::string log_text(t_change change, const std::string& text, const std::string& rule_words = {});

}  // namespace series
