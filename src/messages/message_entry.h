#pragma once
// Entering and deleting messages at a block, and the rule that decides which
// stored messages outlive the start of their block.
#include <cstdint>
#include <optional>
#include <string>

#include "messages/mess_list.h"
#include "platform/file_stamp.h"
#include "messages/message_file.h"

namespace messages {

// Whether the key is that of a block of the calendar, and so has a start
// time: a year of 1..9999, each finer component in range within its parent
// down to the first unset one, and every component below that unset.
bool names_a_block(const t_block_key& key);

// Enter on the edit line: an empty text deletes every record of the key,
// any other text (blanks alone included) is appended as the block's newest
// message. A key that names no block changes nothing and gives false; the
// caller writes the log line afterwards, only when it gave true.
bool enter_message(t_mess_list& mess_list, const t_block_key& key, const std::string& text);

// Removes every record of exactly this key, keeping the others in order.
void delete_messages(t_mess_list& mess_list, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr);

// A record survives while its block began less than expiry_days whole days
// before now; blocks that have not begun always survive. Raises the date or
// time encode error for a key that is no calendar moment.
bool survives(const t_block_key& key, platform::t_date_time now, int32_t expiry_days);

// Where expired messages go: appended, in the message file's line form, by
// the save that first leaves them out; read at a start only for the records
// whose blocks have not expired after all (messages/archive.h).
inline constexpr const char* archive_file_name = "quillmer.old";

// The save of the running program: the message file without the records the
// load's expiry left out is first written whole beside the old one, then they
// are appended to the archive (less those its last lines already hold) and
// flushed, and only then does the new file replace the old. A message file
// that cannot be replaced archives nothing; when the archive cannot be
// written this save keeps them in the message file (the next start tries
// again). Once archived they are not archived again, whatever becomes of this
// save. A message file that could not be read at the start is read again and
// kept behind the records, and from then on counts as read, so that later
// saves do not add it a second time. A failure of the message file raises its
// error.
//
// With a guard, the file is replaced only while it is still the file of its
// stamp (or still missing, for none), unless the guard says otherwise: false,
// with everything as it was but the archive, when another program has put
// something else there since.
struct t_replace_guard {
    bool conditional = true;
    std::optional<platform::t_file_stamp> only_over;
    // Set by the save: the stamp of the file it put in place, and an open of
    // the file it replaced (see platform::t_left_file; -1 for none, the
    // caller closes it).
    std::optional<platform::t_file_stamp> written;
    int left_fd = -1;
};
bool save_messages_archived(const std::string& message_path, const std::string& archive_path,
                            const t_mess_list& mess_list, t_unread_part& unread, t_replace_guard* guard = nullptr);

// Everything a save would write, as one text: the content of a rescue copy.
std::string rescue_text(const t_mess_list& mess_list, const t_unread_part& unread);

inline constexpr int32_t min_expiry_days = 0;
inline constexpr int32_t max_expiry_days = 60;
inline constexpr const char* expiry_days_caption = "Expiry Days";
inline constexpr const char* expiry_days_prompt = "Enter how many days to keep old messages: ";
inline constexpr const char* expiry_days_rejected = "Must be a number between 0 and 60 - please try again.";

// The Expiry Days prompt's text: an integer as StrToInt reads it (optional
// sign, decimal or "$" hexadecimal) within 0..60. False leaves out unchanged.
bool parse_expiry_days(const std::string& text, int32_t& out);

}  // namespace messages
