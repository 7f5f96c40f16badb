#include "session/typed_text.h"

#include "calendar/block_time.h"

namespace session {

bool typed_text_unconfirmed(bool offered, const std::string& typed, const std::string& shown_stored)
{
    return offered && !typed.empty() && typed != shown_stored;
}

std::string store_typed_text_question(const calendar::t_block_key& key)
{
    return "Store the text you typed for " + calendar::block_in_words(key) + "?";
}

}  // namespace session
