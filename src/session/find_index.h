#pragma once
// What find searches: the texts of the places that hold them (a source
// each: the own messages here, the repeating messages' occurrences and the
// shown calendars' events in find_sources.h), folded once and kept in find
// order, so that a search is one scan of one buffer.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/block_key.h"
#include "messages/mess_list.h"
#include "navigation/find_order.h"

namespace session {

// One place that holds texts of blocks. A block may have several texts in
// one source (the events of a day); each is searched.
class t_find_source {
public:
    using t_give = std::function<void(const calendar::t_block_key&, std::string_view)>;
    virtual ~t_find_source() = default;
    // Differs whenever what each() gives may have changed.
    virtual uint64_t revision() const = 0;
    virtual void each(const t_give& give) const = 0;
};

// The own messages: the message of each block, the last record of its key.
class t_own_messages_source : public t_find_source {
public:
    explicit t_own_messages_source(const messages::t_mess_list& list) : list_(list) {}
    uint64_t revision() const override { return list_.revision(); }
    void each(const t_give& give) const override;

private:
    const messages::t_mess_list& list_;
};

class t_find_index {
public:
    // Reads the sources anew when one of them changed or the years the
    // calendar shows did (first_year, the first of its four); true when it
    // read them. Texts of blocks the calendar does not draw are left out.
    bool refresh(const std::vector<const t_find_source*>& sources, int first_year);

    // The blocks with a text that holds the query, folded (an empty query
    // finds nothing).
    navigation::t_find_order search(std::string_view folded_query) const;

    size_t texts() const { return keys_.size(); }

private:
    std::vector<uint64_t> revisions_;
    int first_year_ = 0;
    bool built_ = false;

    // Every text folded, one after another in find order; text i ends at
    // ends_[i] and belongs to keys_[i].
    std::string folded_;
    std::vector<size_t> ends_;
    std::vector<calendar::t_block_key> keys_;
    std::vector<uint64_t> orders_;  // find_order_key of keys_[i]
};

}  // namespace session
