/*
 * Takes the repeating series out of a calendar reading, stores them and words the result. The
 * taking step comes first: it yields the import that the other two functions use, and leaves in
 * the reading just the candidates not taken. Storing and summarising are separate, so a dry run
 * can be reported without changing the store.
 */
#include "series/imported_series.h"

#include <sstream>

#include "calendar/block_time.h"
#include "series/series_edit.h"
#include "series/series_words.h"

namespace series {

namespace {


std::string series_count(size_t n) { return std::to_string(n) + (n == 1 ? " repeating message" : " repeating messages"); }

std::string block_line(const t_block_key& key, const std::string& text)
{
    return calendar::block_in_words_padded(key) + "  " + text;
}

}  // namespace

t_series_import take_series_of(ical::t_ical_reading& reading, const t_series_book& book,
                               platform::t_date_time now)
{
    t_series_import made = series_of_import(reading, book, now);
    std::vector<ical::t_import_candidate> left;
    left.reserve(reading.candidates.size());
    // The taken flags go by the candidates' original positions, so nothing may be removed before
    // this loop. With 1 and 2 of four taken, 0 and 3 remain in order.
    for (size_t i = 0; i < reading.candidates.size(); ++i)
        if (!made.taken[i])
            left.push_back(std::move(reading.candidates[i]));
    reading.candidates = std::move(left);
    // Entries that the series now account for come off their own skip reason: 3 skipped less 1
    // leaves 2.
    for (size_t k = 0; k < ical::skip_reason_count; ++k)
        reading.skipped[k] -= made.no_longer_skipped[k];
    return made;
}

void add_imported_series(t_series_store& store, const t_series_import& made)
{
    // Without new series the store is not touched.
    if (made.added.empty())
        return;
    std::vector<t_series_store::t_log_entry> log;
    for (const t_series& s : made.added)
        log.push_back({s.first, log_text(t_change::made, s.text, rule_in_words(s.rule, s.first))});
    // One change call carries all the series with their log entries, instead of one change for
    // each.
    store.change(
        [&](t_series_book& book) {
            for (const t_series& s : made.added)
                put_series(book, s);
        },
        log);
}

std::string imported_series_summary(const t_series_import& made, bool dry_run)
{
    std::ostringstream out;
    if (!made.added.empty()) {
        out << (dry_run ? "Would add " : "Added ") << series_count(made.added.size()) << ":\n";
        for (const t_series& s : made.added) {
            out << "  " << block_line(s.first, s.text) << "\n      " << rule_in_words(s.rule, s.first);
            // Each part appears just when it counts something, as in "; 2 with their own text; 1
            // left out".
            if (!s.own_texts.empty())
                out << "; " << s.own_texts.size() << (s.own_texts.size() == 1 ? " with its own text" : " with their own text");
            if (!s.left_out.empty())
                out << "; " << s.left_out.size() << " left out";
            out << "\n";
        }
    }
    // Told even when nothing was added; with neither, the summary is empty.
    if (made.already_present > 0)
        out << "Repeating messages already present: " << made.already_present << ".\n";
    return out.str();
}

}  // namespace series
