#pragma once
// The repeating messages in the sync: each series is one recurring event of
// the item folder (its RRULE, EXDATEs and RECURRENCE-ID overrides, as
// quillmer.ser holds it), and a recurring event from the server that the
// import's mapping takes whole becomes a series. The merge is three-way
// against the series as the last sync agreed on it, kept in
// quillmer.sync/series apart from the messages' state, whose form stays as
// it was. An occurrence changed on either side is an override on the other.
// The items of series are left out of the messages' merge, so that a series
// never arrives as copies; a recurring event the mapping does not take whole
// stays with the messages' merge, as copies of its occurrences.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "series/series.h"
#include "sync/merge.h"
#include "sync/sync_paths.h"

namespace series { class t_series_store; }

namespace caldav_sync {

struct t_series_item {
    std::string href;     // the item file that carries the series
    std::string digest;   // of its bytes as last merged or written
    std::string agreed;   // the series both sides held, as its file text (empty: none yet)
};

struct t_series_sync_state {
    std::map<std::string, t_series_item> series;  // by UID
    std::set<std::string> items() const;          // the hrefs of all of them
};

std::string series_state_text(const t_series_sync_state& state);
// Raises platform::t_error for a damaged file.
t_series_sync_state parse_series_state(const std::string& text);
t_series_sync_state read_series_state(const t_sync_paths& paths);
inline std::string series_state_path(const t_sync_paths& paths) { return paths.sync_folder() + "series"; }

// A change to the series book: the series put in place of the one of its
// UID (or added), or the UID's series removed.
struct t_series_change {
    std::optional<series::t_series> put;
    std::string removed_uid;
    std::string words;  // for the log: the series' text, or the removed one's
};

// The series of one item, when the item is one recurring event (with its
// overrides) that a series gives whole: every occurrence to come on the block
// the series gives it. Nothing for any other item.
std::optional<series::t_series> series_of_item(const std::string& bytes, platform::t_date_time now);

// The item of a series, as quillmer.ser writes it.
std::string item_of_series(const series::t_series& s, platform::t_date_time now);

// The three-way merge of one series: the rule with its first block, the text,
// each occurrence's own text and each left-out occurrence taken from the
// side that changed it; where both changed one, the server's. conflicts
// gets one line per such part.
series::t_series merged_series(const series::t_series& agreed, const series::t_series& local,
                               const series::t_series& server, std::vector<std::string>& conflicts);

// Before vdirsyncer: the series new or changed here written as items, those
// deleted here removed (not one whose last occurrence expired). Writes the
// series state.
t_summary series_out(const t_sync_paths& paths, const series::t_series_book& book, platform::t_date_time now);

struct t_series_plan {
    std::vector<t_series_change> changes;  // for the series book, in this order
    t_series_sync_state state;             // to be written once the changes are saved
    t_summary summary;
    std::set<std::string> items() const { return state.items(); }
};
// After vdirsyncer: the server's changes to the series, and its new recurring
// events that a series gives whole.
t_series_plan plan_series_in(const t_sync_paths& paths, const series::t_series_book& book, platform::t_date_time now);
void commit_series_in(const t_sync_paths& paths, const t_series_plan& plan);
// The merge in's summary with the series merge's notes and counts in it.
t_summary with_series(const t_summary& series_in, const t_summary& messages_in);

// Whether two readings of the book hold the same series (nothing: none read).
bool same_series(const std::optional<series::t_series_book>& a, const std::optional<series::t_series_book>& b);

// Applies the changes to the book (what the store's change edits).
void apply_series_changes(series::t_series_book& book, const std::vector<t_series_change>& changes);
// The same through the store: the file written, then one log line each, as a
// change made here is logged. Raises the store's error with nothing changed.
void save_series_changes(series::t_series_store& store, const std::vector<t_series_change>& changes);

}  // namespace caldav_sync
