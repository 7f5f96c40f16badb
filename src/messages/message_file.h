#pragma once
// The message file and its backup: one text line per record, the five key
// numbers right-aligned in 6, 4, 4, 4 and 4 characters, one space, the text,
// CR LF. Reading does not rely on the widths (see read_message_text).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "messages/mess_list.h"

namespace messages {

inline constexpr const char* message_file_name = "quillmer.dat";
inline constexpr const char* backup_file_name = "quillmer.bak";

// The five key numbers as both files (and the activity log) write them.
void append_key_fields(std::string& out, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr);
std::string key_fields(const t_block_key& key);

// A message may hold any byte that was pasted into the edit line, but a CR
// would end its line and a Ctrl-Z (26) the file. Such a byte is stored as
// DLE (16) followed by 'M' or 'Z'; a DLE is stored as DLE 'P' only where it
// stands right before an 'M', 'Z' or 'P', so that a DLE pair is never
// ambiguous. A text without CR or Ctrl-Z keeps every byte, and a lone LF needs
// nothing, as only a CR ends a line.
std::string encode_message_text(std::string_view mess);
std::string decode_message_text(std::string_view stored);

// What a load could not take in, kept so that the next save writes it back
// after the records and nothing of the file is lost.
struct t_unread_part {
    // The file's bytes from the line where reading stopped, or from the
    // Ctrl-Z that ended it, to its physical end.
    std::string bytes;
    // The file could not be read at all: a save must first read it again.
    bool file_unreadable = false;
    // The records the expiry rule left out at the load, in the message file's
    // line form, for the save that archives them (save_messages_archived).
    std::string expired;
};

// The reading of a message file's bytes.
struct t_read_result {
    t_mess_list mess_list;       // the records that survived expiry, in file order
    std::string backup;          // one backup line per record read, expired ones included
    t_unread_part unread;        // what reading did not reach
    std::string expired;         // the lines of the records expiry left out
    std::optional<std::string> error;  // the text of the error that stopped the reading
};

// Line by line: each of the five numbers skips the characters of code 32 or
// less (0 at the end of the file) and takes up to 32 characters up to the
// next such character as a decimal integer ("Invalid numeric input"
// otherwise); the rest of the line runs from the character that ended the
// fifth number to the next CR, and the text is that rest less its first
// character. CR and one LF after it end the line; a Ctrl-Z or the physical
// end ends the file. A key that is no calendar moment stops the reading
// after its backup line with the date or time encode error.
t_read_result read_message_text(std::string_view bytes, int32_t expiry_days, platform::t_date_time now);

// The bytes of the message file for these records, followed by what a
// stopped load left unread.
std::string message_file_text(const t_mess_list& mess_list, std::string_view unread_tail = {});

// Empties mess_list and unread, then fills them from the message file and
// writes the backup (nothing happens when the message file is missing).
// Expired records reach the backup but not the list. An error (a damaged
// line, a file or backup that cannot be read or written) is raised after
// mess_list holds the records before it and unread holds everything that was
// not taken in; a backup that cannot be written leaves the list empty and the
// whole file unread, and the old backup as it was.
void load_messages(const std::string& message_path, const std::string& backup_path, int32_t expiry_days,
                   platform::t_date_time now, t_mess_list& mess_list, t_unread_part& unread);

// Writes the records and the unread part in place of the message file,
// atomically: a failure raises its error and leaves the old file whole.
void save_messages(const std::string& message_path, const t_mess_list& mess_list,
                   const t_unread_part& unread = {});

}  // namespace messages
