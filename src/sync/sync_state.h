#pragma once
// What the last successful sync agreed on, kept in quillmer.sync/state: for
// each item of the local item folder the event's UID and the digest of the
// bytes last merged, and for each synced block the item that carries it and
// the text both sides held. The merge is three-way against this.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "calendar/block_key.h"

namespace caldav_sync {

using calendar::t_block_key;

struct t_key_less {
    bool operator()(const t_block_key& a, const t_block_key& b) const
    {
        return std::tie(a.yr, a.mth, a.day, a.hr, a.qtr_hr) < std::tie(b.yr, b.mth, b.day, b.hr, b.qtr_hr);
    }
};

struct t_item_state {
    std::string uid;
    std::string digest;   // of the file's bytes as last merged or written
    bool own = false;     // made by this program (one block, never a series)
    bool series = false;  // a recurring event: its blocks are occurrences
};

struct t_block_state {
    std::string href;                   // the item file that carries the block
    std::optional<std::string> agreed;  // the text both sides held at the last sync
    std::optional<std::string> sent;    // a text written to the item, not yet confirmed by a sync
    // The block has begun (and expiry may drop its message): it is changed
    // from neither side again, and its loss is never sent as a deletion.
    bool expired = false;
};

// What the merge wrote into the item folder or removed from it that no
// successful run of vdirsyncer has carried to the server yet, by file name:
// what the summary counts as sent once one has, and what waits meanwhile.
struct t_unsent {
    std::set<std::string> added, changed, removed;
    bool empty() const { return added.empty() && changed.empty() && removed.empty(); }
    void add(const std::string& href) { added.insert(href); }
    void change(const std::string& href)
    {
        if (!added.contains(href))
            changed.insert(href);
    }
    // An item added and removed before either reached the server was never there.
    void remove(const std::string& href)
    {
        changed.erase(href);
        if (added.erase(href) == 0)
            removed.insert(href);
    }
};

struct t_sync_state {
    std::map<std::string, t_item_state> items;  // by file name in the item folder
    std::map<t_block_key, t_block_state, t_key_less> blocks;
    t_unsent unsent;
};

// The state file's text: a first line naming the form, then one line per
// item and per block, fields separated by tabs, texts in hex so that any
// bytes survive. parse_state raises platform::t_error for a damaged file.
std::string state_text(const t_sync_state& state);
t_sync_state parse_state(const std::string& text);

// The digest the state keeps of an item's bytes.
std::string digest_of(const std::string& bytes);

}  // namespace caldav_sync
