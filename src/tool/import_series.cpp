#include "tool/import_series.h"

#include "series/series_edit.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "tool/block_words.h"

namespace tool {

namespace {

std::string series_count(size_t n) { return std::to_string(n) + (n == 1 ? " repeating message" : " repeating messages"); }

}  // namespace

series::t_series_import import_series_of(const std::string& folder, ical::t_ical_reading& reading,
                                         platform::t_date_time now)
{
    series::t_series_store store(folder);
    store.read();
    series::t_series_import made = series::series_of_import(reading, store.book(), now);
    std::vector<ical::t_import_candidate> left;
    left.reserve(reading.candidates.size());
    for (size_t i = 0; i < reading.candidates.size(); ++i)
        if (!made.taken[i])
            left.push_back(std::move(reading.candidates[i]));
    reading.candidates = std::move(left);
    for (size_t k = 0; k < ical::skip_reason_count; ++k)
        reading.skipped[k] -= made.no_longer_skipped[k];
    return made;
}

void add_imported_series(const std::string& folder, const series::t_series_import& made)
{
    if (made.added.empty())
        return;
    series::t_series_store store(folder);
    store.read();
    std::vector<series::t_series_store::t_log_entry> log;
    for (const series::t_series& s : made.added)
        log.push_back({s.first, series::log_text(series::t_change::made, s.text,
                                                 series::rule_in_words(s.rule, s.first))});
    store.change(
        [&](series::t_series_book& book) {
            for (const series::t_series& s : made.added)
                series::put_series(book, s);
        },
        log);
}

void print_series_summary(const series::t_series_import& made, bool dry_run, std::ostream& out)
{
    if (!made.added.empty()) {
        out << (dry_run ? "Would add " : "Added ") << series_count(made.added.size()) << ":\n";
        for (const series::t_series& s : made.added) {
            out << "  " << list_line(s.first, s.text) << "\n      " << series::rule_in_words(s.rule, s.first);
            if (!s.own_texts.empty())
                out << "; " << s.own_texts.size() << (s.own_texts.size() == 1 ? " with its own text" : " with their own text");
            if (!s.left_out.empty())
                out << "; " << s.left_out.size() << " left out";
            out << "\n";
        }
    }
    if (made.already_present > 0)
        out << "Repeating messages already present: " << made.already_present << ".\n";
}

}  // namespace tool
