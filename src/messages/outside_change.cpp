/*
 * Merges the message file as another program left it with the records this run holds.
 * take_in_outside_change parses the bytes, merged_with_outside takes the changed keys from this
 * run and the rest from the file, and merged_keeping_saved puts back what the last save held and
 * the file lacks. The list of changed keys decides at both merges whose record counts, so it has
 * to stay whole until they are done.
 */
#include "messages/outside_change.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "messages/archive.h"

namespace messages {

namespace {

bool is_changed(const std::vector<t_block_key>& changed, const t_block_key& key)
{
    return std::find(changed.begin(), changed.end(), key) != changed.end();
}

void add_copy(t_mess_list& list, const t_list_itm& r)
{
    list.add(std::make_unique<t_list_itm>(r.mess, r.yr, r.mth, r.day, r.hr, r.qtr_hr));
}

using t_record_id = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, std::string_view>;

// The id views the text of r.mess and does not own it, so the record must outlive every map entry
// made from it.
t_record_id id_of(const t_list_itm& r) { return {r.yr, r.mth, r.day, r.hr, r.qtr_hr, r.mess}; }

}  // namespace

t_mess_list merged_keeping_saved(t_mess_list merged, const t_mess_list& theirs,
                                 const t_mess_list& last_saved, const std::vector<t_block_key>& changed_keys,
                                 bool file_is_older, int& kept)
{
    kept = 0;
    // Counted, not merely looked up: of two equal records saved, a file
    // holding one lacks the other.
    std::map<t_record_id, int> held;
    for (int i = 0; i < theirs.count(); ++i)
        ++held[id_of(theirs[i])];
    std::vector<const t_list_itm*> lacking;
    for (int i = 0; i < last_saved.count(); ++i) {
        const t_list_itm& r = last_saved[i];
        // A record this run changed or deleted is missing for that reason; counting it as lacking
        // would bring the old text back.
        if (is_changed(changed_keys, r.key()))
            continue;
        auto found = held.find(id_of(r));
        // With two equal records saved and one in the file, the count goes from 1 to 0 for the
        // first, and the second is lacking.
        if (found != held.end() && found->second > 0)
            --found->second;
        else
            lacking.push_back(&r);
    }
    kept = static_cast<int>(lacking.size());
    if (lacking.empty())
        return merged;
    using t_key_id = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;
    const auto key_id = [](const t_list_itm& r) { return t_key_id{r.yr, r.mth, r.day, r.hr, r.qtr_hr}; };
    // The map runs through its keys in order of date and time, and within a key the records keep
    // the order of last_saved.
    std::map<t_key_id, std::vector<const t_list_itm*>> by_key;
    for (const t_list_itm* l : lacking)
        by_key[key_id(*l)].push_back(l);
    t_mess_list out;
    const auto flush = [&](std::vector<const t_list_itm*>& records) {
        for (const t_list_itm* l : records)
            add_copy(out, *l);
        // Emptied once written, so the later passes over by_key can flush every key without adding
        // a record twice.
        records.clear();
    };
    // Where the file's part holds a key for the last time.
    std::map<t_key_id, int> last_of_key;
    // Relies on the order merged_with_outside gives: the file's records first, this run's after
    // them.
    for (int i = 0; i < merged.count() && !is_changed(changed_keys, merged[i].key()); ++i)
        last_of_key[key_id(merged[i])] = i;
    bool in_ours = false;
    for (int i = 0; i < merged.count(); ++i) {
        const t_list_itm& r = merged[i];
        // This run's part holds only changed keys, which lack nothing: the
        // rest go in before it.
        if (!in_ours && is_changed(changed_keys, r.key())) {
            in_ours = true;
            for (auto& [key, records] : by_key)
                flush(records);
        }
        const auto found = in_ours ? by_key.end() : by_key.find(key_id(r));
        if (found != by_key.end() && !file_is_older)
            flush(found->second);
        add_copy(out, r);
        // If the file holds a key at 0 and 2, its lacking records wait until 2 is written.
        if (found != by_key.end() && file_is_older && last_of_key[key_id(r)] == i)
            flush(found->second);
    }
    // Reached with records left only when merged holds none of this run's, for instance after mere
    // deletions.
    for (auto& [key, records] : by_key)
        flush(records);
    return out;
}

t_mess_list merged_with_outside(const t_mess_list& ours, const t_mess_list& theirs,
                                const std::vector<t_block_key>& changed_keys)
{
    t_mess_list merged;
    for (int i = 0; i < theirs.count(); ++i)
        if (!is_changed(changed_keys, theirs[i].key()))
            add_copy(merged, theirs[i]);
    for (int i = 0; i < ours.count(); ++i)
        if (is_changed(changed_keys, ours[i].key()))
            add_copy(merged, ours[i]);
    return merged;
}

int take_in_outside_change(std::string_view bytes, int32_t expiry_days, platform::t_date_time now,
                           t_mess_list& mess_list, t_unread_part& unread, const t_mess_list& last_saved,
                           bool file_is_older)
{
    t_read_result theirs = read_message_text(bytes, expiry_days, now);
    int kept = 0;
    // What expired since the last save is no record the file lacks.
    const t_mess_list saved_alive =
        last_saved.count() == 0 ? t_mess_list() : read_message_text(message_file_text(last_saved), expiry_days, now).mess_list;
    // Both merges read mess_list and changed_keys before the result replaces the list; the keys
    // are moved out only afterwards.
    mess_list = merged_keeping_saved(merged_with_outside(mess_list, theirs.mess_list, unread.changed_keys),
                                     theirs.mess_list, saved_alive, unread.changed_keys, file_is_older, kept);
    t_unread_part part = std::move(theirs.unread);
    part.changed_keys = std::move(unread.changed_keys);
    // The file may still hold the expired records this run has not archived.
    part.expired = unread.expired + lines_not_yet_archived(unread.expired, theirs.expired);
    // Comes last, since the lines above still read the old expired part and keys.
    unread = std::move(part);
    return kept;
}

}  // namespace messages
