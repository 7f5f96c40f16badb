#pragma once
// Text typed into the edit line and not entered: a draft of its block. It is
// kept for that block while the window runs and shown again whenever the
// block is at the middle, whatever moved or repainted the calendar in
// between. At a close the user is asked whether to store the drafts rather
// than losing them silently; an end without a word keeps them in a file of
// their own (drafts_file.h) for the next start.
#include <string>
#include <utility>
#include <vector>

#include "calendar/block_key.h"

namespace messages { class t_mess_list; }

namespace session {

struct t_draft {
    calendar::t_block_key key;
    std::string text;
};

class t_drafts {
public:
    // The edit line now holds text for the block of key, whose stored message
    // the line showed as stored: an empty text, or the stored one, is no
    // draft (the block's own message comes back), any other is its draft.
    void typed(const calendar::t_block_key& key, const std::string& text, const std::string& stored);
    void drop(const calendar::t_block_key& key);
    void clear() { drafts_.clear(); }
    // The block's draft; none when nothing was typed for it.
    const std::string* find(const calendar::t_block_key& key) const;
    bool empty() const { return drafts_.empty(); }

    // The drafts whose text is not the block's message in list (text
    // stored since, by an answer of a close or another program, is not asked
    // about again), in calendar order.
    std::vector<t_draft> unstored(const messages::t_mess_list& list) const;

private:
    // In calendar order: a block before the finer blocks inside it.
    std::vector<t_draft> drafts_;
};

// The question at a close: for one block "Store the text you typed for Tue
// 23 Mar 2027?"; for several "Store the texts you typed for 3 blocks?" with
// one line per block, its time in words and the start of its text.
std::string store_drafts_question(const std::vector<t_draft>& drafts);

}  // namespace session
