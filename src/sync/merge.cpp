/*
 * Holds the two halves of a sync, one on each side of vdirsyncer's run. The merge out compares the
 * local messages with the stored state, changes the item files to match and records what it wrote
 * as unsent. The merge in lists the folder again, compares it with that state and returns a plan
 * of message changes, which the caller applies and commit_in stores. For each block the state
 * keeps the text both sides agreed on and a text sent but not yet confirmed; an item's digest
 * tells whether its file has changed since.
 */
#include "sync/merge.h"

#include <set>
#include <sys/stat.h>

#include "calendar/block_time.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "sync/item_events.h"
#include "sync/item_folder.h"
#include "sync/item_reader.h"
#include "sync/item_uids.h"
#include "sync/odd_items.h"
#include "sync/series_sync.h"

namespace caldav_sync {

namespace {

using t_kind = t_block_outcome::t_change_kind;

bool begun(const t_block_key& key, platform::t_date_time now)
{
    try {
        // A block has begun at its very start: at 10:00 the 10:00 block is already out of the
        // sync, while the next one still takes part.
        return !(calendar::block_start_time(key) > now);
    } catch (const platform::t_error&) {
        return true;  // no calendar moment: never synced
    }
}

std::string words(const t_block_key& key) { return calendar::block_in_words(key); }

void write_state(const t_sync_paths& paths, const t_sync_state& state)
{
    platform::write_file_atomically(paths.state(), state_text(state));
}

// The item as the state last knew it is still what the folder holds.
// The items of repeating messages are the series merge's, never messages.
t_item_listing without_series(t_item_listing listing, const std::set<std::string>& series_items)
{
    // The names stay in the listing's present set, so a block that still points at such an item
    // does not see it as deleted.
    for (const std::string& href : series_items)
        listing.bytes.erase(href);
    return listing;
}

// An item missing from the state or from the readable items counts as changed. So does one whose
// digest adopt() left unset, which is how the merge in is made to read it.
bool unchanged(const t_sync_state& state, const t_item_listing& listing, const std::string& href)
{
    const auto item = state.items.find(href);
    const auto bytes = listing.bytes.find(href);
    return item != state.items.end() && bytes != listing.bytes.end() && digest_of(bytes->second) == item->second.digest;
}

// The merge out, used for one run. Its members are built in the order they are declared, not in
// the order of the constructor's list: uids_ reads listing_ and state_, and set_aside_ reads
// listing_, so both must stay declared after them. The text of the messages comes in through
// run(), and the files are changed as it goes.
class t_out {
public:
    t_out(const t_sync_paths& paths, t_item_reader& reader)
        : paths_(paths), now_(reader.now()), reader_(reader), state_(read_state(paths)),
          listing_(without_series(list_items(paths.items()), read_series_state(paths).items())), set_aside_(set_aside_odd_items(paths, listing_)),
          uids_(items_by_uid(listing_, state_, reader))
    {
        for (const std::string& name : set_aside_)
            summary_.skip(set_aside_reason, name);
    }

    t_summary run(const t_local_messages& local)
    {
        // Must come before the sends: it takes the blocks of the removed items out of the state,
        // and send() then treats them as new and looks for the server's copy.
        if (const long long removed = remove_repeated_uids(paths_.items(), listing_, uids_, state_); removed > 0)
            summary_.notes.push_back(std::to_string(removed) +
                                     " items of this machine repeated the UID of an event the server already holds; "
                                     "they were removed from the item folder and the server's copies kept");
        // Marked before anything is sent, so that a message deleted here after its block began is
        // not deleted on the server as well.
        for (auto& [key, block] : state_.blocks)
            if (!block.expired && begun(key, now_))
                block.expired = true;
        for (const auto& [key, text] : local)
            if (!begun(key, now_))
                send(key, text);
        for (auto it = state_.blocks.begin(); it != state_.blocks.end();) {
            // A block the state knows but that has no message here any more was deleted on this
            // machine.
            const bool deleted = !it->second.expired && !local.contains(it->first);
            // The deletion may erase the entry, so it hands back the iterator to go on with.
            it = deleted ? send_deletion(it) : std::next(it);
        }
        if (adopted_ > 0)
            summary_.notes.push_back(std::to_string(adopted_) +
                                     " messages were already on the server as events of their own; they were taken as synced, not sent again");
        // Written after the item files. If the run is cut short before this, the files are there
        // but unknown to the state; own_uid gives the same block and text the same name again, and
        // send_new() takes the file it finds instead of sending a second event.
        write_state(paths_, state_);
        return summary_;
    }

private:
    void write(const std::string& href, const std::string& bytes, t_item_state& item)
    {
        write_item(paths_.items(), href, bytes);
        // The listing keeps the bytes as first read, so from here on unchanged() is false for this
        // item in this run. A second deletion in the same series is therefore left for later and
        // cannot overwrite the first with a text made from the old bytes.
        item.digest = digest_of(bytes);
    }

    // The server already holds the block's event under a name vdirsyncer
    // gave it (this program's UID is made from the block and the text), or
    // another client's event of just this block and text: that item becomes
    // the block's, agreed on this text. Where it no longer says the same, the
    // change was made elsewhere, so its digest is left unknown and the merge
    // in takes it as the server's change; this machine's text stays as an
    // older record.
    bool adopt(const t_block_key& key, const std::string& text, const std::string& uid)
    {
        const std::optional<t_single_event> copy = server_copy_of(uids_, uid, key, text);
        const auto bytes = copy ? listing_.bytes.find(copy->href) : listing_.bytes.end();
        // An item the state already knows belongs to another entry and is not taken over;
        // send_new() then goes on with an item of its own.
        if (bytes == listing_.bytes.end() || state_.items.contains(copy->href))
            return false;
        t_item_state item;
        item.uid = copy->uid;
        item.own = copy->uid == uid;
        if (says_only(bytes->second, key, text))
            item.digest = digest_of(bytes->second);
        state_.items[copy->href] = item;
        // The text is stored as agreed, not as sent, since the server already had the event before
        // this run.
        state_.blocks[key] = {copy->href, text, std::nullopt, false};
        ++adopted_;
        return true;
    }

    bool says_only(const std::string& bytes, const t_block_key& key, const std::string& text) const
    {
        std::string reason;
        const auto& reading = reader_.read(bytes, reason);
        return reading && !reading->series && reading->blocks.size() == 1 && reading->blocks[0].key == key &&
               reading->blocks[0].text == text;
    }

    void send_new(const t_block_key& key, const std::string& text)
    {
        t_item_state item;
        item.uid = own_uid(key, text);
        if (adopt(key, text, item.uid))
            return;
        item.own = true;
        const std::string href = item_file_name(item.uid);
        const auto held = listing_.bytes.find(href);
        if (held != listing_.bytes.end() && !state_.items.contains(href) && says_only(held->second, key, text)) {
            // vdirsyncer brought the server's copy under this very name, or a
            // merge cut short wrote it: either way it is the item this block
            // needs, and the next sync confirms it.
            item.digest = digest_of(held->second);
            ++adopted_;
        } else {
            write(href, item_of_block(key, text, item.uid, now_), item);
            state_.unsent.add(href);
            ++summary_.sent_new;
        }
        state_.items[href] = item;
        // Stored as sent with nothing agreed: the text counts as agreed only after the merge in
        // finds the file as it was written. Until then winner_of() lets a server event on the same
        // block win over it.
        state_.blocks[key] = {href, std::nullopt, text, false};
    }

    void send(const t_block_key& key, const std::string& text)
    {
        const auto found = state_.blocks.find(key);
        if (found == state_.blocks.end()) {
            send_new(key, text);
            return;
        }
        t_block_state& block = found->second;
        // The text last written for the block, confirmed or not. With "A" agreed and "B" sent, a
        // message that reads "B" needs nothing, while one set back to "A" is written again.
        const std::optional<std::string>& held = block.sent ? block.sent : block.agreed;
        if (block.expired || held == text || !unchanged(state_, listing_, block.href))
            return;  // nothing new, or the server's change waits for the merge in
        t_item_state& item = state_.items[block.href];
        // The block then points at the new event; the series and its item stay as they are.
        if (item.series) {
            summary_.notes.push_back(words(key) + ": the change to one occurrence of a recurring event was sent as an event of its own");
            send_new(key, text);
            return;
        }
        // An item of this program is built afresh from the message. Another client's event gets a
        // new summary only, so that its other properties are not lost.
        const std::string bytes = item.own ? item_of_block(key, text, item.uid, now_)
                                           : with_summary(listing_.bytes.at(block.href), text, now_);
        write(block.href, bytes, item);
        state_.unsent.change(block.href);
        // The agreed text stays as it was until the server confirms. If "A" is agreed, "B" is sent
        // and the server comes back with "C", decide() still sees that "B" differs from "A" and
        // reports a conflict.
        block.sent = text;
        ++summary_.sent_changed;
    }

    // The event stays one series: the occurrence is excluded from it.
    void delete_occurrence(const t_block_key& key, const std::string& href)
    {
        const std::string& bytes = listing_.bytes.at(href);
        std::string reason;
        // Read without a deadline and not through the reader, so that the sync's shared budget
        // cannot turn this item away; the start of the occurrence is needed to exclude it.
        const auto reading = read_item_events(bytes, now_, reason);
        std::optional<std::string> changed;
        if (reading)
            for (const ical::t_import_candidate& c : reading->blocks)
                if (c.key == key && !changed)
                    changed = without_occurrence(bytes, c.start, now_);
        if (!changed) {
            summary_.notes.push_back(words(key) + ": this occurrence of a recurring event could not be found in its "
                                                  "series, and is not deleted on the server");
            return;
        }
        write(href, *changed, state_.items[href]);
        state_.unsent.change(href);
        summary_.notes.push_back(words(key) + ": one occurrence of a recurring event was deleted on the server, as an "
                                              "exception of its series (EXDATE)");
    }

    using t_block_iter = std::map<t_block_key, t_block_state, t_key_less>::iterator;
    t_block_iter send_deletion(t_block_iter it)
    {
        const std::string href = it->second.href;
        // The file differs from what the state knows, so the server's change would be lost by a
        // deletion here.
        if (!unchanged(state_, listing_, href))
            return std::next(it);  // the merge in decides
        if (state_.items[href].series) {
            delete_occurrence(it->first, href);
            // The block leaves the state even when its occurrence was not found, so the note about
            // it is not given again at each sync.
            return state_.blocks.erase(it);
        }
        // The merge in marks an item with more than one block as a series, so a file that gets
        // here carries this block's event and can go as a whole.
        remove_item(paths_.items(), href);
        state_.items.erase(href);
        state_.unsent.remove(href);
        ++summary_.sent_deleted;
        return state_.blocks.erase(it);
    }

    const t_sync_paths& paths_;
    platform::t_date_time now_;
    t_item_reader& reader_;
    t_sync_state state_;
    t_item_listing listing_;
    std::vector<std::string> set_aside_;
    t_uid_index uids_;
    long long adopted_ = 0;
    t_summary summary_;
};

// One event's bid for a block. When several items hold an event on the same block, their claims
// are compared by the time of last change, where 0 means no time is known.
struct t_claim {
    std::string href;
    std::string text;
    long long modified = 0;
};

// The merge in, which changes neither files nor messages. old_ stays as it was read and serves the
// comparisons, while the results go into plan_.state; mixing the two would make a block merged
// early affect the tests for a later one. run() moves the plan out, so it can be called once.
class t_in {
public:
    t_in(const t_sync_paths& paths, const t_local_messages& local, platform::t_date_time now, t_item_reader& reader,
         const std::set<std::string>& series_items)
        : now_(now), reader_(reader), old_(read_state(paths)),
          listing_(without_series(list_items(paths.items()), series_items)), local_(local)
    {
        plan_.state = old_;
        // vdirsyncer has just carried everything the merge out wrote.
        plan_.summary.sent_new = static_cast<long long>(old_.unsent.added.size());
        plan_.summary.sent_changed = static_cast<long long>(old_.unsent.changed.size());
        plan_.summary.sent_deleted = static_cast<long long>(old_.unsent.removed.size());
        // Cleared in the plan, so that once it is committed the next sync does not count the same
        // items as sent again.
        plan_.state.unsent = {};
        count_unread_items();
    }

    t_in_plan run()
    {
        read_changed_items();
        std::set<t_block_key, t_key_less> affected;
        // A block is looked at again when its item changed or is gone from the folder. An item
        // that is there but could not be read is neither, so its block keeps its state.
        for (const auto& [key, block] : old_.blocks)
            if (changed_.contains(block.href) || !listing_.present.contains(block.href))
                affected.insert(key);
        for (const auto& [key, claims] : claims_)
            affected.insert(key);
        for (const t_block_key& key : affected)
            merge_block(key);
        confirm_sent();
        for (const auto& [href, reading] : changed_) {
            // A known item keeps its own flag and gets the rest anew; an item seen for the first
            // time gets its entry here.
            t_item_state& item = plan_.state.items[href];
            item.uid = reading.uid;
            item.digest = digest_of(listing_.bytes.at(href));
            item.series = reading.series || reading.blocks.size() > 1;
        }
        for (const auto& [href, item] : old_.items)
            if (!listing_.present.contains(href))
                plan_.state.items.erase(href);
        // Must come after the loop over the changed items, which would otherwise bring back the
        // entry of a changed item that was withdrawn.
        for (const std::string& href : plan_.withdrawn)
            plan_.state.items.erase(href);
        return std::move(plan_);
    }

private:
    void count_unread_items()
    {
        const std::pair<const char*, const std::vector<std::string>&> unread[] = {
            {"items larger than 1 MB", listing_.too_large},
            {"items that are not plain files", listing_.not_plain},
            {"items that could not be read", listing_.unreadable}};
        for (const auto& [reason, names] : unread)
            for (const std::string& name : names)
                plan_.summary.skip(reason, name);
    }

    void read_changed_items()
    {
        for (const auto& [href, bytes] : listing_.bytes) {
            if (unchanged(old_, listing_, href))
                continue;
            std::string reason;
            const std::optional<t_item_reading>& reading = reader_.read(bytes, reason);
            if (!reading) {
                // The item does not enter changed_, so its stored digest stays the old one and the
                // next sync tries to read it again.
                plan_.summary.skip("items " + reason, href);
                continue;
            }
            // Events left out because they have begun are not reported: their blocks take no part
            // in the sync anyway.
            for (size_t r = 0; r < ical::skip_reason_count; ++r)
                if (const long long n = reading->skips.skipped[r]; n > 0 && static_cast<ical::t_skip_reason>(r) != ical::t_skip_reason::begun)
                    plan_.summary.skip(std::string("events ") + ical::skip_reason_text(static_cast<ical::t_skip_reason>(r)), href, n);
            for (const ical::t_import_candidate& c : reading->blocks)
                claims_[c.key].push_back({href, c.text, reading->modified});
            changed_.emplace(href, *reading);
        }
    }

    // Gives 0 for an item that is not listed or cannot be read, so that it loses to a claim with a
    // known time.
    long long modified_of(const std::string& href)
    {
        const auto bytes = listing_.bytes.find(href);
        std::string reason;
        if (bytes == listing_.bytes.end())
            return 0;
        const auto& reading = reader_.read(bytes->second, reason);
        return reading ? reading->modified : 0;
    }

    // Among the server's events for the block, the one that gives its message.
    std::optional<t_claim> winner_of(const t_block_key& key, const t_block_state* block)
    {
        const auto found = claims_.find(key);
        if (found == claims_.end())
            return std::nullopt;
        // A copy, since the block's own event is added and perhaps taken off again below, and
        // claims_ must stay as read.
        std::vector<t_claim> claims = found->second;
        // The block's own event made no claim if its file did not change, so it is added here to
        // be compared with the newcomers. This needs an entry in the state's items for the block's
        // href, which adopt() and send_new() set together with the block.
        if (block != nullptr && !changed_.contains(block->href) && listing_.present.contains(block->href)) {
            const t_item_state& owner = old_.items.at(block->href);
            if (owner.own && !block->agreed) {
                // A message of this machine that no sync has confirmed yet
                // meets a server event on its block: the server's text wins.
                plan_.withdrawn.push_back(block->href);
            } else {
                claims.push_back({block->href, block->agreed.value_or(""), modified_of(block->href)});
            }
        }
        // Counted before the next step takes a claim off, so that the note names the events found.
        // Two claims of which one is withdrawn give a total of 2 and 2 - 1 - 1 = 0 others.
        const long long total = static_cast<long long>(claims.size());
        long long withdrawn = 0;
        // The block's own unchanged event was added last, so looking at the last claim is enough.
        // At least two claims are required, which leaves one to win after this one is taken off.
        if (claims.size() > 1 && sent_from_here(block, claims.back().href)) {
            plan_.withdrawn.push_back(claims.back().href);
            claims.pop_back();
            ++withdrawn;
        }
        size_t best = 0;
        // With equal times the earlier claim stays: for 50, 70, 70 the second one wins. Claims
        // stand in the order of the file names with the block's own event last, so on a tie a
        // changed item wins over it.
        for (size_t i = 1; i < claims.size(); ++i)
            if (claims[i].modified > claims[best].modified)
                best = i;
        if (total > 1) {
            for (size_t i = 0; i < claims.size(); ++i)
                if (i != best && message_event(claims[i].href)) {
                    plan_.withdrawn.push_back(claims[i].href);
                    ++withdrawn;
                }
            if (withdrawn > 0)
                contested_.insert(key);
            const long long others = total - 1 - withdrawn;
            plan_.summary.notes.push_back(
                words(key) + ": " + std::to_string(total) + " events on this block; the most recently modified gives the message" +
                (withdrawn > 0 ? ", " + std::to_string(withdrawn) + " other written by a Quillmere withdrawn from the server (its text stays here as an older record)" : std::string()) +
                (others > 0 ? ", " + std::to_string(others) + " other stays on the server untouched" : std::string()));
        }
        return claims[best];
    }

    // The block's event as this machine last wrote it (another client's event
    // whose text it changed): where the server holds a newer event for the
    // block beside it, the write made the second one, often by bringing back
    // an event deleted meanwhile on the server.
    bool sent_from_here(const t_block_state* block, const std::string& href) const
    {
        return block != nullptr && block->href == href && block->sent && unchanged(old_, listing_, href) &&
               !old_.items.at(href).series;
    }

    // An event a Quillmere made of one message (its UID says so), one block,
    // no series: a second one on a block is an artefact of two machines'
    // concurrent changes, never another calendar's event.
    bool message_event(const std::string& href) const
    {
        const auto changed = changed_.find(href);
        // A changed item is judged by what was just read, since the state may not know it or may
        // hold its earlier form.
        if (changed != changed_.end())
            return changed->second.uid.rfind(own_uid_prefix, 0) == 0 && !changed->second.series &&
                   changed->second.blocks.size() == 1;
        const auto item = old_.items.find(href);
        return item != old_.items.end() && item->second.uid.rfind(own_uid_prefix, 0) == 0 && !item->second.series;
    }

    void merge_block(const t_block_key& key)
    {
        const auto old_block = old_.blocks.find(key);
        const t_block_state* block = old_block == old_.blocks.end() ? nullptr : &old_block->second;
        // No message is changed for a block that has begun, whatever the server says; the block is
        // just marked, which also keeps the merge out from sending or deleting it.
        if (begun(key, now_)) {
            if (block != nullptr)
                plan_.state.blocks[key].expired = true;
            return;
        }
        const std::optional<t_claim> winner = winner_of(key, block);
        if (winner && block != nullptr && winner->href == block->href && !changed_.contains(block->href))
            return;  // the block's own unchanged event won over a newcomer
        const auto local_found = local_.find(key);
        const std::optional<std::string> local =
            local_found == local_.end() ? std::nullopt : std::optional(local_found->second);
        const std::optional<std::string> agreed = block != nullptr ? block->agreed : std::nullopt;
        const std::optional<std::string> incoming = winner ? std::optional(winner->text) : std::nullopt;
        // The winner's text stands for the server's side. No winner means that no event is left
        // for the block, which decide() takes as a deletion there.
        const t_block_outcome outcome = decide(local, agreed, incoming);
        t_summary& s = plan_.summary;
        if (outcome.change == t_kind::enter) {
            // The older text is kept on a conflict, and also where an event was withdrawn for this
            // block, since its text would otherwise be found nowhere.
            plan_.changes.push_back({key, *incoming, outcome.conflict || contested_.contains(key)});
            // Whether a text was agreed before tells a change from a new message, so a server
            // event that meets a message not yet confirmed counts as new.
            ++(agreed ? s.received_changed : s.received_new);
        } else if (outcome.change == t_kind::remove) {
            plan_.changes.push_back({key, "", false});
            ++s.received_deleted;
        }
        if (outcome.conflict)
            s.conflicts.push_back(words(key) + (incoming ? ": changed on both sides; the server's text is the message, this machine's stays as an older record"
                                                         : ": changed here and deleted on the server; this machine's text stays and is sent as a new event"));
        // decide() keeps the state only when there is an incoming text, so winner is set here.
        // Dropping the block instead makes a message that is still here look new to the next merge
        // out, which sends it again.
        if (outcome.keep_state)
            plan_.state.blocks[key] = {winner->href, incoming, std::nullopt, false};
        else
            plan_.state.blocks.erase(key);
    }

    // An item this machine wrote that the server took as it was: its text is agreed.
    void confirm_sent()
    {
        // The same digest after vdirsyncer's run means the file came through as written. With "A"
        // agreed and "B" sent, "B" becomes the agreed text and nothing is left waiting. Blocks
        // merged above have no sent text any more and are passed over.
        for (auto& [key, block] : plan_.state.blocks)
            if (block.sent && unchanged(old_, listing_, block.href)) {
                block.agreed = block.sent;
                block.sent.reset();
            }
    }

    platform::t_date_time now_;
    t_item_reader& reader_;
    t_sync_state old_;
    t_item_listing listing_;
    std::map<t_block_key, std::string, t_key_less> local_;
    std::map<std::string, t_item_reading> changed_;
    std::map<t_block_key, std::vector<t_claim>, t_key_less> claims_;
    std::set<t_block_key, t_key_less> contested_;  // a Quillmere event of the block was withdrawn
    t_in_plan plan_;
};

}  // namespace

bool t_sync_paths::configured() const { return platform::file_exists(config()); }

// Compares three texts for one block: the message here, the one last agreed and the server's,
// where nothing means there is none. The server wins when it has a text, and a conflict is
// reported if this side had moved away from the agreed one: with "A" agreed, "B" here and "C"
// incoming, "C" is entered as a conflict. A message deleted here counts as such a move too.
t_block_outcome decide(const std::optional<std::string>& local, const std::optional<std::string>& agreed,
                       const std::optional<std::string>& incoming)
{
    if (incoming) {
        if (local == incoming)
            return {t_kind::none, true, false};
        return {t_kind::enter, true, local != agreed};
    }
    if (!local)
        return {t_kind::none, false, false};
    // Unchanged here and gone on the server: the deletion is followed.
    if (local == agreed)
        return {t_kind::remove, false, false};
    // Changed here and gone on the server: with "A" agreed and "B" here, "B" stays. Its state is
    // dropped, so the next merge out sends it as a new event.
    return {t_kind::none, false, true};
}

bool apply_change(messages::t_mess_list& list, const t_change& change)
{
    // The block's messages are deleted before the new text is entered, so that the replaced one
    // does not stay as an older record. A conflict skips this, and so does a removal, which comes
    // with an empty text.
    if (!change.text.empty() && !change.keep_older && messages::names_a_block(change.key))
        messages::delete_messages(list, change.key.yr, change.key.mth, change.key.day, change.key.hr, change.key.qtr_hr);
    return messages::enter_message(list, change.key, change.text);
}

t_local_messages messages_by_block(const messages::t_mess_list& list)
{
    t_local_messages out;
    // A block may have several messages in the list; each one overwrites the one before, so the
    // last in the list gives the block's text.
    for (int i = 0; i < list.count(); ++i)
        out[list[i].key()] = list[i].mess;
    return out;
}

t_sync_state read_state(const t_sync_paths& paths)
{
    const std::optional<std::string> text = platform::read_file_if_exists(paths.state());
    // Without a state file the state is empty, as at a first sync: the items are unknown, and the
    // merge out tries to adopt them before it sends.
    return text ? parse_state(*text) : t_sync_state{};
}

t_summary merge_out(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now)
{
    // This reader starts with a full budget and no readings. A caller that runs both merges can
    // pass one reader to both, so that items with the same bytes are not read twice.
    t_item_reader reader(now);
    return merge_out(paths, messages_by_block(list), reader);
}

t_summary merge_out(const t_sync_paths& paths, const t_local_messages& local, t_item_reader& reader)
{
    ::mkdir(paths.items().c_str(), 0700);
    return t_out(paths, reader).run(local);
}

bool emptied_by_own_deletions(const t_sync_paths& paths)
{
    // Has to be asked before commit_in(), which stores a state whose unsent lists are empty. It
    // tells a folder this machine emptied itself from one that is empty for another reason.
    return list_items(paths.items()).present.empty() && !read_state(paths).unsent.removed.empty();
}

t_in_plan plan_in(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now)
{
    t_item_reader reader(now);
    return plan_in(paths, messages_by_block(list), now, reader);
}

t_in_plan plan_in(const t_sync_paths& paths, const t_local_messages& local, platform::t_date_time now,
                  t_item_reader& reader, const std::optional<std::set<std::string>>& series_items)
{
    // A caller may give the set of series items itself; otherwise it comes from the stored series
    // state.
    return t_in(paths, local, now, reader, series_items ? *series_items : read_series_state(paths).items()).run();
}

bool commit_in(const t_sync_paths& paths, const t_in_plan& plan)
{
    // The files go first: if a removal throws, the old state stays in place and the plan is not
    // recorded as done.
    for (const std::string& href : plan.withdrawn)
        remove_item(paths.items(), href);
    write_state(paths, plan.state);
    // True tells the caller that the folder has lost items since vdirsyncer ran, and that these
    // removals have not reached the server yet.
    return !plan.withdrawn.empty();
}

}  // namespace caldav_sync
