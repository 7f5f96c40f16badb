/*
 * Expands the series of a book over one span and fills two stores in the same loop: a list with
 * one joined text per block, and a map from a block to one series' UID and text. A rebuild
 * replaces both, so a pointer got from the lookup must not be kept across it.
 */
#include "series/occurrence_index.h"

#include <map>

#include "series/series_expand.h"

namespace series {

namespace {
constexpr int years_shown = 4;
constexpr const char* text_joint = "; ";
}  // namespace

void t_occurrence_index::rebuild(const t_series_book& book, platform::t_date_time from, platform::t_date_time to)
{
    from_ = from;
    to_ = to;
    places_.clear();
    // Blocks in time order, so that the lookup's records come out the same
    // for the same series.
    std::map<t_block_key, std::string, t_key_less> joined;
    for (const t_series& s : book.series) {
        for (t_occurrence& o : occurrences_in(s, from, to)) {
            std::string& text = joined[o.key];
            // The joint goes in only before a second text: "Tea" and "Call" on one block give
            // "Tea; Call".
            if (!text.empty())
                text += text_joint;
            text += o.text;
            // The text is moved away here, so this must stay after the append above.
            places_[o.key] = t_place{s.uid, std::move(o.text)};
        }
    }
    texts_ = messages::t_mess_list();
    for (auto& [key, text] : joined)
        texts_.add(std::make_unique<messages::t_list_itm>(std::move(text), key.yr, key.mth, key.day, key.hr,
                                                          key.qtr_hr));
}

const t_occurrence_index::t_place* t_occurrence_index::at(const t_block_key& key) const
{
    const auto found = places_.find(key);
    return found == places_.end() ? nullptr : &found->second;
}

t_span view_span(platform::t_date_time now)
{
    const int year = platform::decode_date(now).year;
    const platform::t_date_time from = platform::encode_date(year, 1, 1);
    // The end is exclusive: a moment in 2027 gives 1 January 2027 to 1 January 2031. Near the last
    // year the end is the day after its 31 December, reached by adding 1 rather than encoding a
    // later year.
    const platform::t_date_time to =
        year + years_shown > platform::last_year ? platform::encode_date(platform::last_year, 12, 31) + 1
                                                 : platform::encode_date(year + years_shown, 1, 1);
    return {from, to};
}

}  // namespace series
