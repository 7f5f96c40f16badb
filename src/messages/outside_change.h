#pragma once
// Another program rewrote the message file while this run held its records:
// what it wrote is taken in before the next save, so that its lines are not
// saved over. Every record this run did not itself change comes from the
// file as it stands now; the records of the keys this run entered or deleted
// are this run's, as for the part a load left unread.
#include <cstdint>

#include "messages/mess_list.h"
#include "messages/message_file.h"

namespace messages {

// The file's records (as read now) except those of this run's changed keys,
// then this run's records of those keys, each group in its order.
t_mess_list merged_with_outside(const t_mess_list& ours, const t_mess_list& theirs,
                                const std::vector<t_block_key>& changed_keys);

// The records of last_saved (what this run's last save wrote) that theirs
// lacks and no entry or deletion of this run explains: the file that
// appeared is an older copy (a restore, a sync tool's conflict copy) or a
// deletion made elsewhere, and either way the records are not given up.
// Each is placed before the file's records of its key, so that a text
// written since stays the block's message, or after them when the file is
// older than that save (file_is_older: a restore keeps its old time), so
// that the newer text stays; those of a key the file lacks follow the
// file's records.
t_mess_list merged_keeping_saved(t_mess_list merged, const t_mess_list& theirs,
                                 const t_mess_list& last_saved, const std::vector<t_block_key>& changed_keys,
                                 bool file_is_older, int& kept);

// Reads the file's bytes into mess_list and unread: the merged list, the
// file's own unread part, and the expired records of both (once each). The
// keys this run changed stay noted. Returns how many records of last_saved
// were kept although the file lacks them (merged_keeping_saved).
int take_in_outside_change(std::string_view bytes, int32_t expiry_days, platform::t_date_time now,
                           t_mess_list& mess_list, t_unread_part& unread, const t_mess_list& last_saved = {},
                           bool file_is_older = false);

}  // namespace messages
