/*
 * Keeps typed but unstored texts in a vector sorted by block and words the question about them.
 * typed is the only way in, and by dropping empty and unchanged texts it keeps at most one draft a
 * block, none of them empty. unstored compares the drafts with the message list, and its result is
 * what store_drafts_question puts into words.
 */
#include "session/typed_text.h"

#include <algorithm>
#include <tuple>

#include "calendar/block_time.h"
#include "messages/mess_list.h"

namespace session {

namespace {

// How much of each draft the close's question lists.
constexpr size_t listed_drafts = 10;
constexpr size_t listed_bytes = 60;

// The tuple refers to k's own fields, so it must not outlive k.
auto order_of(const calendar::t_block_key& k)
{
    return std::tie(k.yr, k.mth, k.day, k.hr, k.qtr_hr);
}

// The text's start, cut at a character's first byte (the text is UTF-8).
std::string start_of(const std::string& text)
{
    if (text.size() <= listed_bytes)
        return text;
    // Steps back while the first byte left out continues a character. With a two-byte character at
    // bytes 59 and 60, end goes from 60 to 59 and the whole character is left out.
    size_t end = listed_bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

}  // namespace

void t_drafts::typed(const calendar::t_block_key& key, const std::string& text, const std::string& stored)
{
    if (text.empty() || text == stored) {
        drop(key);
        return;
    }
    // Finds the block's own draft or the place where a new one keeps the order.
    const auto at = std::lower_bound(drafts_.begin(), drafts_.end(), key,
                                     [](const t_draft& d, const calendar::t_block_key& k) {
                                         return order_of(d.key) < order_of(k);
                                     });
    if (at != drafts_.end() && at->key == key)
        at->text = text;
    else
        drafts_.insert(at, t_draft{key, text});
}

void t_drafts::drop(const calendar::t_block_key& key)
{
    std::erase_if(drafts_, [&](const t_draft& d) { return d.key == key; });
}

const std::string* t_drafts::find(const calendar::t_block_key& key) const
{
    for (const t_draft& d : drafts_)
        if (d.key == key)
            return &d.text;
    return nullptr;
}

std::vector<t_draft> t_drafts::unstored(const messages::t_mess_list& list) const
{
    std::vector<t_draft> out;
    for (const t_draft& d : drafts_) {
        bool has_inner = false;
        std::string stored;
        list.find_mess(d.key.yr, d.key.mth, d.key.day, d.key.hr, d.key.qtr_hr, has_inner, stored);
        if (d.text != stored)
            out.push_back(d);
    }
    return out;
}

std::string store_drafts_question(const std::vector<t_draft>& drafts)
{
    if (drafts.size() == 1)
        return "Store the text you typed for " + calendar::block_in_words(drafts.front().key) + "?";
    std::string text = "Store the texts you typed for " + std::to_string(drafts.size()) + " blocks?\n";
    for (size_t i = 0; i < drafts.size() && i < listed_drafts; ++i) {
        text += '\n';
        text += calendar::block_in_words(drafts[i].key);
        text += ": ";
        text += start_of(drafts[i].text);
    }
    // With 12 drafts, ten are listed and the last line says "and 2 more".
    if (drafts.size() > listed_drafts) {
        text += "\nand ";
        text += std::to_string(drafts.size() - listed_drafts);
        text += " more";
    }
    return text;
}

}  // namespace session
