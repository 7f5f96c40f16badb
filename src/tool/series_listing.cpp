/*
 * Shows the folder's repeating messages in three ways: as single occurrences added to a listing,
 * as lines that describe each series, and as calendar events for an export. Each way starts from
 * book_of, which reads the series file afresh, and none of them writes it.
 */
#include "tool/series_listing.h"

#include "calendar/block_time.h"
#include "ical/text_forms.h"
#include "series/series_expand.h"
#include "series/series_file.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "tool/block_words.h"

namespace tool {

namespace {
// The years after this one that the listing's occurrences reach, as the
// import's window does.
constexpr int years_after = 3;

series::t_series_book book_of(const std::string& folder)
{
    // The book is returned by value, since the store ends with this function.
    series::t_series_store store(folder);
    store.read();
    return store.book();
}
}  // namespace

void add_occurrences(const std::string& folder, std::optional<platform::t_date_time> from,
                     std::optional<platform::t_date_time> to_end, messages::t_mess_list& listed)
{
    const platform::t_date_time now = platform::now();
    const int year = platform::decode_date(now).year;
    const platform::t_date_time start = from.value_or(now);
    // The end is exclusive. In 2024 it is 1 January 2028, so that all of 2027 is covered. Near
    // last_year it is the day after that year's 31 December, reached by adding a day because the
    // next year may not be encoded.
    const platform::t_date_time end =
        to_end.value_or(year + years_after < platform::last_year ? platform::encode_date(year + years_after + 1, 1, 1)
                                                                  : platform::encode_date(platform::last_year, 12, 31) + 1);
    // The loop binds to a member of the returned book, which keeps the whole temporary alive until
    // the loop ends.
    for (const series::t_series& s : book_of(folder).series) {
        // Blocks that end after the start: one that has begun still shows.
        const platform::t_date_time walk_from =
            calendar::block_start_time(s.first) < start ? start - 366 : start;
        // For a series that began before start the walk sets out 366 days early, so ended blocks
        // turn up too and are dropped here. With start at 9:10, a block ending at 9:15 is listed
        // and one ending at 9:10 is not.
        for (const series::t_occurrence& o : series::occurrences_in(s, walk_from, end))
            if (calendar::block_end_time(o.key) > start)
                listed.add(std::make_unique<messages::t_list_itm>(o.text, o.key.yr, o.key.mth, o.key.day, o.key.hr,
                                                                  o.key.qtr_hr));
    }
}

void list_series(const std::string& folder, std::ostream& out)
{
    for (const series::t_series& s : book_of(folder).series) {
        out << list_line(s.first, s.text) << "\n";
        out << "    " << series::rule_in_words(s.rule, s.first);
        // Two own texts and one occurrence left out add "; 2 with their own text; 1 left out";
        // counts of zero add nothing.
        if (!s.own_texts.empty())
            out << "; " << s.own_texts.size() << (s.own_texts.size() == 1 ? " with its own text" : " with their own text");
        if (!s.left_out.empty())
            out << "; " << s.left_out.size() << " left out";
        out << "\n";
    }
}

std::vector<ical::t_component_ptr> series_for_export(const std::string& folder, platform::t_date_time now,
                                                     size_t& series_count)
{
    std::vector<ical::t_component_ptr> events;
    const series::t_series_book book = book_of(folder);
    // Counts series, not events: series_events returns a list, so the result can be longer than
    // this.
    series_count = book.series.size();
    for (const series::t_series& s : book.series)
        for (ical::t_component_ptr& e : series::series_events(s, now))
            events.push_back(std::move(e));
    return events;
}

}  // namespace tool
