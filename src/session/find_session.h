#pragma once
// The find line's side without widgets: the query, what it found, the line's
// text ("12 found, 3 ahead") and what a screen reader hears on a step. The
// window asks it again before each paint, so that a message entered while
// the line is open is found (or no longer found) at once, as are a series
// changed and calendars read again, shown or hidden.
#include <optional>
#include <string>

#include "calendar/block_key.h"
#include "messages/mess_list.h"
#include "navigation/find_order.h"
#include "platform/datetime.h"
#include "session/find_index.h"
#include "session/find_sources.h"

namespace session {

inline constexpr const char* find_line_name = "Find";

class t_find_session {
public:
    // Searches for the typed text in every place.
    void set_query(const std::string& typed, const t_find_places& places, platform::t_date_time now);
    void set_query(const std::string& typed, const messages::t_mess_list& list, platform::t_date_time now)
    {
        set_query(typed, t_find_places{list}, now);
    }
    // Searches again when a place or the years shown changed since; true
    // when it did.
    bool follow(const t_find_places& places, platform::t_date_time now);
    // Forgets the query and the lit blocks (the find line closed).
    void clear();

    const std::string& query() const { return typed_; }
    const navigation::t_find_order& order() const { return order_; }
    // Null while nothing is lit, so that the display pass looks nothing up.
    const navigation::t_lit_blocks* lit() const { return order_.count() ? &order_.lit() : nullptr; }

    // The next (or previous) found block from the reference; the line then
    // says whether the step went round.
    std::optional<navigation::t_find_step> step(const calendar::t_block_key& middle, platform::t_date_time now,
                                                bool forward);

    // "12 found, 3 ahead", "Not found", empty for an empty query; after a
    // step that went round, that said first.
    std::string status(const calendar::t_block_key& middle, platform::t_date_time now) const;

    // The block a step reached and its message: while that block is at the
    // middle, a screen reader hears it before the status.
    void reached(const calendar::t_block_key& key, const std::string& message);
    std::string read_out(const calendar::t_block_key& middle, platform::t_date_time now) const;

private:
    bool refresh(const t_find_places& places, platform::t_date_time now);

    std::string typed_;
    std::string folded_;
    t_find_index index_;
    t_calendars_source calendars_;
    navigation::t_find_order order_;
    std::string went_round_;
    std::optional<calendar::t_block_key> reached_;
    std::string reached_message_;
};

// What a screen reader hears when a step reaches a block: the block in
// words, its message, and the line's status.
std::string find_reached_text(const calendar::t_block_key& key, const std::string& message,
                              const std::string& status);

}  // namespace session
