/*
 * Builds the sentences that describe the block at the middle and its neighbours.
 * calendar_description and message_edit_name both get the block's wording from words_of, where an
 * empty string means there is no block to speak of. other_events_on gathers the other calendars'
 * events first, and its result is passed to calendar_description.
 */
#include "session/accessible_texts.h"

#include <algorithm>

#include "calendar/block_time.h"
#include "platform/error.h"

namespace session {

namespace {

// The block's words, none for no block (or a key that is no moment).
std::string words_of(const calendar::t_block_key& key)
{
    if (calendar::level_of(key) < 0)
        return {};
    // block_in_words throws for a key that has a level but names no real moment; the empty result
    // makes the callers use their wording for no block.
    try {
        return calendar::block_in_words(key);
    } catch (const platform::t_error&) {
        return {};
    }
}

}  // namespace

t_other_events other_events_on(const calendars::t_shown_calendars& shown, const calendar::t_block_key& key)
{
    t_other_events out;
    if (calendar::level_of(key) < 0)
        return out;
    for (const calendars::t_shown_calendar& c : shown) {
        const auto events = c.events->in_block(key);
        // named holds at most most_named_events entries, so the subtraction can't wrap below zero.
        // With 3 events in one calendar and 4 in the next, take is 3, then 2, and more ends at 2.
        const size_t take = std::min(events.size(), most_named_events - out.named.size());
        for (size_t i = 0; i < take; ++i)
            out.named.push_back(c.name + ": " + events[i].text);
        out.more += events.size() - take;
    }
    return out;
}

std::string calendar_description(const calendar::t_block_key& key, const std::string& message,
                                 const t_other_events& others)
{
    const std::string words = words_of(key);
    if (words.empty())
        return "No block at the middle";
    std::string text = words + ": " + (message.empty() ? std::string("no message") : message);
    for (const std::string& event : others.named)
        text += "; " + event;
    if (others.more > 0)
        text += "; and " + std::to_string(others.more) + (others.more == 1 ? " more event" : " more events");
    return text;
}

std::string message_edit_name(const calendar::t_block_key& key)
{
    const std::string words = words_of(key);
    return words.empty() ? std::string("Message") : "Message for " + words;
}

std::string panel_text(const std::vector<std::string>& labels)
{
    std::string text;
    for (const std::string& label : labels) {
        if (label.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += label;
    }
    return text;
}

}  // namespace session
