#pragma once
// The archive of expired messages (quillmer.old): what a save appends to it,
// and the records that come back from it at a start because their blocks
// have not expired after all (a clock that ran ahead moved them there).
#include <cstdint>
#include <string>

#include "messages/mess_list.h"
#include "messages/message_file.h"
#include "platform/text_file.h"

namespace messages {

// How far back the archive is searched for a record before it is appended.
inline constexpr int archive_recent_lines = 1000;

// The lines of expired (message-file lines, each ending in CR LF) that the
// last archive_recent_lines lines of archive_bytes do not already hold.
std::string lines_not_yet_archived(const std::string& archive_bytes, const std::string& expired);

// Appends to the archive the lines of expired it does not hold yet, flushed
// to the disk; its bits become no wider than cap. False, with the archive as
// it was, when it cannot be read or written.
bool archive_expired(const std::string& archive_path, const std::string& expired, platform::t_mode_cap cap);

// What a start takes back from the archive.
struct t_archive_return {
    t_mess_list mess_list;       // the list with the returning records in place
    std::string archive_bytes;   // the archive without their lines
    int returned = 0;            // how many lines leave the archive
};

// The records of archive_bytes that survive the expiry rule at now return:
// each is placed before the existing records of its key, so that a message
// entered since stays the block's message (those of a key without records
// follow the list). A record the list already holds with the same key and
// text is not added again, but its line leaves the archive all the same.
// Lines that are not such records stay in the archive as they are.
t_archive_return take_back_from_archive(const std::string& archive_bytes, const t_mess_list& mess_list,
                                        int32_t expiry_days, platform::t_date_time now);

// At a start, after the load: the returning records are written into the
// message file (with what the load kept aside) and only then removed from the
// archive. A message file that cannot be written leaves everything as it was;
// a failure of the archive's rewrite leaves its lines there, and the next
// start finds the records in the list and only removes the lines. Returns how
// many lines left the archive. Never raises.
int restore_from_archive(const std::string& archive_path, const std::string& message_path, int32_t expiry_days,
                         platform::t_date_time now, t_mess_list& mess_list, const t_unread_part& unread);

}  // namespace messages
