/*
 * Keeps one query and its result in step with the places searched. Both set_query and follow bring
 * the index up to date through refresh, then search it into order_; step and status answer from
 * that order_ alone, so they are as fresh as the last of those calls. The outcome of the last step
 * is kept beside it for the line and the screen reader.
 */
#include "session/find_session.h"

#include "calendar/block_time.h"
#include "session/find_text.h"

namespace session {

namespace {

constexpr const char* not_found_text = "Not found";
constexpr const char* past_last_text = "Past the last: back to the first. ";
constexpr const char* before_first_text = "Before the first: on to the last. ";

int first_year_at(platform::t_date_time now) { return platform::decode_date(now).year; }

}  // namespace

bool t_find_session::refresh(const t_find_places& places, platform::t_date_time now)
{
    // These two sources live for this call only, as the index keeps their revisions and not their
    // addresses. calendars_ is a member because its revision has to count on from one call to the
    // next.
    const t_own_messages_source own(places.own);
    const t_occurrences_source occurrences(places.occurrences);
    calendars_.follow(places.calendars);
    return index_.refresh({&own, &occurrences, &calendars_}, first_year_at(now));
}

void t_find_session::set_query(const std::string& typed, const t_find_places& places, platform::t_date_time now)
{
    typed_ = typed;
    folded_ = fold_for_find(typed);
    went_round_.clear();
    reached_.reset();
    refresh(places, now);
    // Searched whatever refresh returned: the query is new even when the index is not.
    order_ = index_.search(folded_);
}

bool t_find_session::follow(const t_find_places& places, platform::t_date_time now)
{
    // The same index and the same folded query would give the same blocks, so order_ stands.
    if (!refresh(places, now))
        return false;
    order_ = index_.search(folded_);
    return true;
}

void t_find_session::clear()
{
    typed_.clear();
    folded_.clear();
    went_round_.clear();
    reached_.reset();
    order_ = navigation::t_find_order();
}

std::optional<navigation::t_find_step> t_find_session::step(const calendar::t_block_key& middle,
                                                            platform::t_date_time now, bool forward)
{
    const auto reached = order_.step(middle, now, forward);
    // Cleared at each step, so the notice lasts only until the next step or query.
    went_round_.clear();
    if (reached && reached->wrapped)
        went_round_ = forward ? past_last_text : before_first_text;
    return reached;
}

std::string t_find_session::status(const calendar::t_block_key& middle, platform::t_date_time now) const
{
    // Tests the folded form: a query of nothing but a combining accent folds to nothing and gets
    // an empty status, not "Not found".
    if (folded_.empty())
        return {};
    if (order_.count() == 0)
        return not_found_text;
    return went_round_ + std::to_string(order_.count()) + " found, " + std::to_string(order_.ahead(middle, now)) +
           " ahead";
}

void t_find_session::reached(const calendar::t_block_key& key, const std::string& message)
{
    reached_ = key;
    reached_message_ = message;
}

std::string t_find_session::read_out(const calendar::t_block_key& middle, platform::t_date_time now) const
{
    const std::string said = status(middle, now);
    // Moving away does not reset reached_; the comparison silences it, and coming back to that
    // block reads it out again with the message as it was handed to reached().
    if (reached_ && *reached_ == middle)
        return find_reached_text(middle, reached_message_, said);
    return said;
}

std::string find_reached_text(const calendar::t_block_key& key, const std::string& message,
                              const std::string& status)
{
    return calendar::block_in_words(key) + ": " + message + ". " + status;
}

}  // namespace session
