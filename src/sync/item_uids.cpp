#include "sync/item_uids.h"

#include <algorithm>

#include "sync/item_events.h"

namespace caldav_sync {

t_uid_index items_by_uid(const t_item_listing& listing, const t_sync_state& state, platform::t_date_time now)
{
    t_uid_index index;
    for (const auto& [href, bytes] : listing.bytes) {
        if (const auto known = state.items.find(href); known != state.items.end() && !known->second.uid.empty()) {
            index[known->second.uid].push_back(href);
            continue;
        }
        std::string reason;
        const std::optional<t_item_reading> reading = read_item_events(bytes, now, reason);
        if (reading && !reading->uid.empty())
            index[reading->uid].push_back(href);
    }
    return index;
}

long long remove_repeated_uids(const std::string& folder, t_item_listing& listing, t_uid_index& index,
                               t_sync_state& state)
{
    long long removed = 0;
    for (auto& [uid, hrefs] : index) {
        const std::string own = item_file_name(uid);
        if (hrefs.size() < 2 || std::find(hrefs.begin(), hrefs.end(), own) == hrefs.end())
            continue;
        remove_item(folder, own);
        listing.bytes.erase(own);
        listing.present.erase(own);
        state.items.erase(own);
        std::erase_if(state.blocks, [&](const auto& block) { return block.second.href == own; });
        std::erase(hrefs, own);
        ++removed;
    }
    return removed;
}

std::string server_copy_of(const t_uid_index& index, const std::string& uid)
{
    const auto found = index.find(uid);
    if (found == index.end())
        return {};
    const std::string own = item_file_name(uid);
    for (const std::string& href : found->second)
        if (href != own)
            return href;
    return {};
}

}  // namespace caldav_sync
