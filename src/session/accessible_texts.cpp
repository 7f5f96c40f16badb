#include "session/accessible_texts.h"

#include "calendar/block_time.h"
#include "platform/error.h"

namespace session {

namespace {

// The block's words, none for no block (or a key that is no moment).
std::string words_of(const calendar::t_block_key& key)
{
    if (calendar::level_of(key) < 0)
        return {};
    try {
        return calendar::block_in_words(key);
    } catch (const platform::t_error&) {
        return {};
    }
}

}  // namespace

std::string calendar_description(const calendar::t_block_key& key, const std::string& message)
{
    const std::string words = words_of(key);
    if (words.empty())
        return "No block at the middle";
    return words + ": " + (message.empty() ? std::string("no message") : message);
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
