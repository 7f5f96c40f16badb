#pragma once
// The occurrences of every series over the span of time the view shows,
// made when the series change or the span moves on (never while painting),
// and kept by block: the display pass reads their texts as it reads the
// messages, and the edit line finds the occurrence at its block.
#include <string>
#include <unordered_map>

#include "messages/mess_list.h"
#include "series/series.h"

namespace series {

class t_occurrence_index {
public:
    struct t_place {
        std::string uid;   // the series
        std::string text;  // the occurrence's text
    };

    // Expands every series of the book for the blocks starting in [from, to).
    void rebuild(const t_series_book& book, platform::t_date_time from, platform::t_date_time to);

    // One record per block: the text of its occurrences (those of several
    // series on one block joined with "; ", in the book's order). Read by
    // the display pass with the lookup of the message list.
    const messages::t_mess_list& texts() const { return texts_; }

    // The occurrence on the block, of the last series that has one there.
    const t_place* at(const t_block_key& key) const;

    platform::t_date_time from() const { return from_; }
    platform::t_date_time to() const { return to_; }

private:
    messages::t_mess_list texts_;
    std::unordered_map<t_block_key, t_place, messages::t_block_key_hash> places_;
    platform::t_date_time from_ = 0;
    platform::t_date_time to_ = 0;
};

// The span the view shows: from 1 January of now's year to 1 January four
// years on (the import's window too).
struct t_span {
    platform::t_date_time from;
    platform::t_date_time to;
};
t_span view_span(platform::t_date_time now);

}  // namespace series
