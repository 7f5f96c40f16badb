/*
 * Indexes the folder's items by UID and, for items new to the state, by block and text, so that
 * the merge can find an event the server already holds before writing a second one. The index is
 * built first; removing repeated UIDs then changes folder, listing, index and state together, and
 * later lookups rely on the four agreeing.
 */
#include "sync/item_uids.h"

#include <algorithm>

#include "sync/item_events.h"
#include "sync/item_reader.h"

namespace caldav_sync {

t_uid_index items_by_uid(const t_item_listing& listing, const t_sync_state& state, t_item_reader& reader)
{
    t_uid_index index;
    for (const auto& [href, bytes] : listing.bytes) {
        // Known items are not read, which spares the reader's budget; they therefore never enter
        // singles.
        if (const auto known = state.items.find(href); known != state.items.end() && !known->second.uid.empty()) {
            index.hrefs[known->second.uid].push_back(href);
            continue;
        }
        std::string reason;
        const std::optional<t_item_reading>& reading = reader.read(bytes, reason);
        if (!reading || reading->uid.empty())
            continue;
        index.hrefs[reading->uid].push_back(href);
        // The listing is in name order and try_emplace keeps the first entry, so of two equal
        // events the first name is found.
        if (!reading->series && reading->blocks.size() == 1)
            index.singles.try_emplace({reading->blocks[0].key, reading->blocks[0].text}, t_single_event{href, reading->uid});
    }
    return index;
}

long long remove_repeated_uids(const std::string& folder, t_item_listing& listing, t_uid_index& index,
                               t_sync_state& state)
{
    long long removed = 0;
    for (auto& [uid, hrefs] : index.hrefs) {
        const std::string own = item_file_name(uid);
        if (hrefs.size() < 2 || std::find(hrefs.begin(), hrefs.end(), own) == hrefs.end())
            continue;
        remove_item(folder, own);
        listing.bytes.erase(own);
        listing.present.erase(own);
        state.items.erase(own);
        // Without their state, these blocks look new to the merge out, which can then adopt the
        // copy that stays.
        std::erase_if(state.blocks, [&](const auto& block) { return block.second.href == own; });
        std::erase(hrefs, own);
        ++removed;
    }
    return removed;
}

std::optional<t_single_event> server_copy_of(const t_uid_index& index, const std::string& uid,
                                             const t_block_key& key, const std::string& text)
{
    if (const auto found = index.hrefs.find(uid); found != index.hrefs.end()) {
        const std::string own = item_file_name(uid);
        for (const std::string& href : found->second)
            if (href != own)
                return t_single_event{href, uid};
    }
    // This program's own name is left to the caller: a merge cut short may have written it.
    if (const auto single = index.singles.find({key, text});
        single != index.singles.end() && single->second.href != item_file_name(uid))
        return single->second;
    return std::nullopt;
}

}  // namespace caldav_sync
