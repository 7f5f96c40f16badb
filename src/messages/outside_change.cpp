/*
 * Rebuilds this run's list and unread part from the bytes another program left: they are parsed,
 * then merged with the records held, the noted keys deciding which side wins. Both arguments are
 * replaced.
 */
#include "messages/outside_change.h"

#include <algorithm>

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

}  // namespace

t_mess_list merged_with_outside(const t_mess_list& ours, const t_mess_list& theirs,
                                const std::vector<t_block_key>& changed_keys)
{
    t_mess_list merged;
    // A changed key drops the file's records even when ours holds none there, which is how a
    // deletion survives the merge.
    for (int i = 0; i < theirs.count(); ++i)
        if (!is_changed(changed_keys, theirs[i].key()))
            add_copy(merged, theirs[i]);
    for (int i = 0; i < ours.count(); ++i)
        if (is_changed(changed_keys, ours[i].key()))
            add_copy(merged, ours[i]);
    return merged;
}

void take_in_outside_change(std::string_view bytes, int32_t expiry_days, platform::t_date_time now,
                            t_mess_list& mess_list, t_unread_part& unread)
{
    t_read_result theirs = read_message_text(bytes, expiry_days, now);
    mess_list = merged_with_outside(mess_list, theirs.mess_list, unread.changed_keys);
    t_unread_part part = std::move(theirs.unread);
    // Moved only after the merge has read the keys, and before unread is overwritten below.
    part.changed_keys = std::move(unread.changed_keys);
    // The file may still hold the expired records this run has not archived.
    part.expired = unread.expired + lines_not_yet_archived(unread.expired, theirs.expired);
    unread = std::move(part);
}

}  // namespace messages
