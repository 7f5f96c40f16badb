#pragma once
// The repeating messages of a program folder: read at a start (the backup
// written, the series whose last occurrence has expired moved to their
// archive), changed one change at a time (the file written at once, before
// the change counts, and the change logged), and the occurrences the view
// shows kept up to date with them. Shared by the window and the command.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "series/occurrence_index.h"
#include "series/series.h"
#include "series/series_edit.h"

namespace series {

class t_series_store {
public:
    // folder: the program folder, with its trailing "/".
    explicit t_series_store(std::string folder);

    // The window's start: the file is read and copied to the backup, and
    // expired series go to the archive. A file that cannot be read raises its
    // error and leaves the store unreadable: it shows nothing and refuses
    // every change, so that a save cannot lose the file's series.
    void open(int32_t expiry_days, platform::t_date_time now);
    // The command's reading: no backup, no expiry (the window's, at its start).
    void read();

    const t_series_book& book() const { return book_; }
    bool readable() const { return !unreadable_; }

    // Makes the change on a copy of the book and writes the file from it; only
    // then does the change count, the occurrences follow and the log gets its
    // line (at the key, with the text). A failure raises its error with
    // everything as it was, but for a log line that could not be written.
    void change(const std::function<void(t_series_book&)>& edit, const t_block_key& log_key,
                const std::string& log_line_text);
    // The same for a change that the log tells in several lines (an import's
    // series), written in one append.
    struct t_log_entry {
        t_block_key key;
        std::string text;
    };
    void change(const std::function<void(t_series_book&)>& edit, const std::vector<t_log_entry>& log_entries);

    // The occurrences over the view's span at now: made again when the span
    // has moved on (a new year) or the series changed.
    const t_occurrence_index& index() const { return index_; }
    void follow_time(platform::t_date_time now);

    std::string path() const;
    std::string log_path() const;
    // How many series the last open moved to the archive.
    int archived() const { return archived_; }

private:
    void rebuild_index();

    std::string folder_;
    t_series_book book_;
    bool unreadable_ = false;
    std::optional<std::string> read_error_;
    t_occurrence_index index_;
    t_span span_{0, 0};
    int archived_ = 0;
};

// The series whose last occurrence began expiry_days or more before now.
std::vector<std::string> expired_series(const t_series_book& book, int32_t expiry_days, platform::t_date_time now);

}  // namespace series
