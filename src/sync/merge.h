#pragma once
// The two-way merge between the messages and the local item folder, three-way
// against the state of the last sync. A sync is: merge_out (the messages'
// changes into the item folder), vdirsyncer (the item folder with the
// server), plan_in (the item folder's changes as entries and deletions), the
// caller's save of the messages, commit_in (the state). Every step may be cut
// short by a kill: the next sync does the rest and sends nothing twice.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "messages/mess_list.h"
#include "sync/sync_paths.h"
#include "sync/sync_state.h"

namespace caldav_sync {

// An entry (text not empty) or a deletion (empty text) at a block. An entry
// replaces the block's records, unless both sides changed the block: then
// this machine's text stays as an older record under the server's.
struct t_change {
    t_block_key key;
    std::string text;
    bool keep_older = false;
};

// The change made to the list as an entry is; false when the key names no block.
bool apply_change(messages::t_mess_list& list, const t_change& change);

struct t_summary {
    long long sent_new = 0, sent_changed = 0, sent_deleted = 0;
    long long received_new = 0, received_changed = 0, received_deleted = 0;
    std::vector<std::string> conflicts;       // a block in words and what happened to it
    std::vector<std::string> notes;           // other blocks worth naming
    std::map<std::string, long long> skipped; // by reason
    std::map<std::string, std::vector<std::string>> skipped_items;  // by reason: the file names
    void skip(const std::string& reason, const std::string& item, long long n = 1)
    {
        skipped[reason] += n;
        skipped_items[reason].push_back(item);
    }
    bool nothing_sent() const { return sent_new + sent_changed + sent_deleted == 0; }
};

// What the merge does to one block whose event changed on the server side.
struct t_block_outcome {
    enum class t_change_kind { none, enter, remove } change = t_change_kind::none;
    bool keep_state = false;  // the block stays synced, agreed on the incoming text
    bool conflict = false;    // both sides changed it: the local text stays as an older record
};
// local: the block's message now; agreed: as the last sync left it;
// incoming: the server's text, nothing when its event went or left the block.
t_block_outcome decide(const std::optional<std::string>& local, const std::optional<std::string>& agreed,
                       const std::optional<std::string>& incoming);

// The newest record of each key, as the window shows it.
using t_local_messages = std::map<t_block_key, std::string, t_key_less>;
t_local_messages messages_by_block(const messages::t_mess_list& list);

class t_item_reader;

// Writes the items of new, changed and deleted messages and the state. Its
// counts are what it wrote this time; what reached the server is counted by
// plan_in, after vdirsyncer carried it.
t_summary merge_out(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now);
// The same from the messages taken from the list, reading the items through
// the sync's reader (at its now): what runs beside the window.
t_summary merge_out(const t_sync_paths& paths, const t_local_messages& local, t_item_reader& reader);

struct t_in_plan {
    std::vector<t_change> changes;         // for the message list, in this order
    t_sync_state state;                    // to be written once the changes are saved
    std::vector<std::string> withdrawn;    // own items a server event replaced: to be removed
    t_summary summary;
};
t_in_plan plan_in(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now);
// series_items: the items the series merge holds (plan_series_in's), left
// out of this one; by default those of the series state.
t_in_plan plan_in(const t_sync_paths& paths, const t_local_messages& local, platform::t_date_time now,
                  t_item_reader& reader, const std::optional<std::set<std::string>>& series_items = std::nullopt);

// Whether the item folder is empty because this machine deleted its last
// messages: vdirsyncer refuses to carry an emptied side unless told to, and
// must be told so only then, never for a folder emptied by something else.
bool emptied_by_own_deletions(const t_sync_paths& paths);

// After the changes are saved: removes the withdrawn items and writes the
// state. True when an item was removed, so that vdirsyncer has it to send.
bool commit_in(const t_sync_paths& paths, const t_in_plan& plan);

// The state as the folder holds it (empty when there is none yet).
t_sync_state read_state(const t_sync_paths& paths);

}  // namespace caldav_sync
