#pragma once
// Which items of the local item folder carry which event's UID. vdirsyncer
// refuses a folder where two items share a UID, and it names the items it
// downloads its own way: an event of this machine that the server already
// holds (after a second setup, or on a second machine started from a copy of
// the same messages) arrives under a name other than the one this program
// gives it. The merge looks here before it writes a new item.
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "sync/item_folder.h"
#include "sync/sync_state.h"

namespace caldav_sync {

struct t_key_text_less {
    bool operator()(const std::pair<t_block_key, std::string>& a, const std::pair<t_block_key, std::string>& b) const
    {
        if (t_key_less{}(a.first, b.first) || t_key_less{}(b.first, a.first))
            return t_key_less{}(a.first, b.first);
        return a.second < b.second;
    }
};

struct t_single_event {
    std::string href, uid;
};
struct t_uid_index {
    // The readable items by UID: the state's word for the items it knows, the
    // item's own for the rest (an item that is no iCalendar data has none).
    std::map<std::string, std::vector<std::string>> hrefs;
    // The items the state does not know that hold one event on one block, by
    // block and text: a message that came from another client's event is
    // found here after a second setup.
    std::map<std::pair<t_block_key, std::string>, t_single_event, t_key_text_less> singles;
};
class t_item_reader;
t_uid_index items_by_uid(const t_item_listing& listing, const t_sync_state& state, t_item_reader& reader);

// Where a UID's items include one under the name this program gives that
// UID and one under another name (the server's copy as vdirsyncer brought
// it), removes this program's copies from the folder, the listing, the index
// and the state (with the blocks they carried, which the merge then matches
// to the copy that stays). Copies that are all the server's are left alone.
// Returns how many items were removed.
long long remove_repeated_uids(const std::string& folder, t_item_listing& listing, t_uid_index& index,
                               t_sync_state& state);

// The server's copy of the block's event: the item other than this
// program's own copy that carries the UID, else an unknown item that holds
// just the block and text; never the item under this program's name for
// the UID. Nothing when there is none.
std::optional<t_single_event> server_copy_of(const t_uid_index& index, const std::string& uid,
                                             const t_block_key& key, const std::string& text);

}  // namespace caldav_sync
