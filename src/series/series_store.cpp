/*
 * Keeps the book in memory, its file on disk and the index of occurrences in step. A changed book
 * is built as a copy, saved, and only then takes the place of the held one, after which the index
 * is rebuilt. A failed reading leaves an empty book and a flag that makes change refuse, so the
 * empty book is not written over the file.
 */
#include "series/series_store.h"

#include "messages/activity_log.h"
#include "messages/message_entry.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "series/series_expand.h"
#include "series/series_file.h"

namespace series {

t_series_store::t_series_store(std::string folder) : folder_(std::move(folder)) {}

std::string t_series_store::path() const { return folder_ + series_file_name; }
std::string t_series_store::log_path() const { return folder_ + messages::log_file_name; }

// A series for which last_rule_block gives no block is not listed, whatever its age.
std::vector<std::string> expired_series(const t_series_book& book, int32_t expiry_days, platform::t_date_time now)
{
    std::vector<std::string> uids;
    for (const t_series& s : book.series) {
        const auto last = last_rule_block(s);
        if (last && !messages::survives(*last, now, expiry_days))
            uids.push_back(s.uid);
    }
    return uids;
}

// Neither the span nor the index is touched here; open sets them.
void t_series_store::read()
{
    book_ = {};
    unreadable_ = false;
    try {
        if (const auto bytes = platform::read_file_if_exists(path()))
            book_ = read_series_text(*bytes);
    } catch (const platform::t_error& e) {
        unreadable_ = true;
        throw platform::t_error(std::string(series_file_name) + ": " + e.what());
    }
}

void t_series_store::open(int32_t expiry_days, platform::t_date_time now)
{
    // Set before the loading, because the index is rebuilt over this span on failure as well.
    span_ = view_span(now);
    book_ = {};
    unreadable_ = false;
    try {
        book_ = load_series(path(), folder_ + series_backup_name);
    } catch (...) {
        unreadable_ = true;
        rebuild_index();
        throw;
    }
    const std::vector<std::string> expired = expired_series(book_, expiry_days, now);
    if (!expired.empty()) {
        // Into the archive first, flushed, and only then out of the file: a
        // failure on the way leaves them where they were, for the next start.
        t_series_book leaving, staying = book_;
        for (const std::string& uid : expired) {
            leaving.series.push_back(*book_.find(uid));
            delete_series(staying, uid);
        }
        const platform::t_mode_cap cap = messages::message_file_bits(path());
        try {
            platform::append_to_file(folder_ + series_archive_name, series_file_text(leaving, now), cap);
            save_series(path(), staying, now, cap);
            // Reached only when both writes succeeded; until then book_ still holds the expired
            // series, and the index below shows them.
            book_ = std::move(staying);
            archived_ = static_cast<int>(expired.size());
        } catch (const platform::t_error&) {
        }
    }
    rebuild_index();
}

void t_series_store::change(const std::function<void(t_series_book&)>& edit, const t_block_key& log_key,
                            const std::string& log_line_text)
{
    change(edit, std::vector<t_log_entry>{{log_key, log_line_text}});
}

void t_series_store::change(const std::function<void(t_series_book&)>& edit,
                            const std::vector<t_log_entry>& log_entries)
{
    if (unreadable_)
        throw platform::t_error(std::string(series_file_name) +
                                " could not be read at the start: repeating messages cannot be changed until "
                                "it can be read");
    // If the edit or the save raises, only this copy is lost.
    t_series_book changed = book_;
    edit(changed);
    save_series(path(), changed, platform::now(), messages::message_file_bits(path()));
    book_ = std::move(changed);
    rebuild_index();
    // By now the change counts: an error from the log reaches the caller with the book already
    // saved and replaced. Several entries share one moment and go out in one append; an empty list
    // logs nothing.
    if (log_entries.size() == 1) {
        messages::log_message(log_path(), log_entries.front().key, log_entries.front().text);
        return;
    }
    const std::string moment = platform::date_time_to_str(platform::now());
    std::string lines;
    for (const t_log_entry& e : log_entries)
        lines += messages::log_line(moment, e.key, e.text);
    if (!lines.empty())
        platform::append_to_file(log_path(), lines, messages::message_file_bits(log_path()));
}

void t_series_store::follow_time(platform::t_date_time now)
{
    const t_span span = view_span(now);
    // Cheap when nothing moved, so it can be called often; the index is rebuilt only when either
    // end of the span differs.
    if (span.from == span_.from && span.to == span_.to)
        return;
    span_ = span;
    rebuild_index();
}

// Has to follow each change of book_ or span_, as the index is made from both.
void t_series_store::rebuild_index() { index_.rebuild(book_, span_.from, span_.to); }

}  // namespace series
