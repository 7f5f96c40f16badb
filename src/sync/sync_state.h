#pragma once
// What the last successful sync agreed on, kept in quillmer.sync/state: for
// each item of the local item folder the event's UID and the digest of the
// bytes last merged, and for each synced block the item that carries it and
// the text both sides held. The merge is three-way against this.
#include <map>
#include <optional>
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

struct t_sync_state {
    std::map<std::string, t_item_state> items;  // by file name in the item folder
    std::map<t_block_key, t_block_state, t_key_less> blocks;
};

// The state file's text: a first line naming the form, then one line per
// item and per block, fields separated by tabs, texts in hex so that any
// bytes survive. parse_state raises platform::t_error for a damaged file.
std::string state_text(const t_sync_state& state);
t_sync_state parse_state(const std::string& text);

// The digest the state keeps of an item's bytes.
std::string digest_of(const std::string& bytes);

}  // namespace caldav_sync
