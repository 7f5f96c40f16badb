#pragma once
// Text typed into the edit line but not yet entered, when the window closes:
// the user is asked whether to store it rather than losing it silently.
#include <string>

#include "calendar/block_key.h"

namespace session {

// Whether the edit line holds something the block does not: it is offered,
// its text is not empty and differs from the block's stored message as the
// edit line shows it.
bool typed_text_unconfirmed(bool offered, const std::string& typed, const std::string& shown_stored);

// "Store the text you typed for Tue 23 Mar 2027?"
std::string store_typed_text_question(const calendar::t_block_key& key);

}  // namespace session
