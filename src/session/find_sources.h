#pragma once
// The places find searches besides the own messages: the repeating
// messages' occurrences over the years shown (one text a block, as the
// display pass reads them) and the events of the shown calendars. A hidden
// calendar is not among the shown ones, so it is not searched.
#include <cstdint>
#include <string>

#include "calendars/calendar_set.h"
#include "messages/mess_list.h"
#include "session/find_index.h"

namespace session {

// What the window hands find: the own messages and, when there are any,
// the occurrences and the shown calendars.
struct t_find_places {
    const messages::t_mess_list& own;
    const messages::t_mess_list* occurrences = nullptr;
    const calendars::t_shown_calendars* calendars = nullptr;
};

// The occurrences' texts: a list with one record a block.
class t_occurrences_source : public t_find_source {
public:
    explicit t_occurrences_source(const messages::t_mess_list* texts) : texts_(texts) {}
    uint64_t revision() const override { return texts_ ? texts_->revision() : 0; }
    void each(const t_give& give) const override;

private:
    const messages::t_mess_list* texts_;
};

// The shown calendars' events. Kept by find between searches: it holds the
// calendars it last read, so that a new set (another load, a calendar shown
// or hidden) is told from the same one by its events, not by an address
// that could be used again.
class t_calendars_source : public t_find_source {
public:
    // Takes the calendars shown now; a new revision when they differ.
    void follow(const calendars::t_shown_calendars* shown);
    uint64_t revision() const override { return revision_; }
    void each(const t_give& give) const override;

private:
    calendars::t_shown_calendars shown_;
    uint64_t revision_ = 0;
};

// The texts of the block itself in every place, "; " between, for what a
// screen reader hears of a block a step reached.
std::string found_texts(const t_find_places& places, const calendar::t_block_key& key);

}  // namespace session
