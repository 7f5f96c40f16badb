#pragma once
// The message file and its backup: one text line per record, the five key
// numbers right-aligned in 6, 4, 4, 4 and 4 characters, one space, the text,
// CR LF. Reading does not rely on the widths (see read_message_text).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/mess_list.h"

namespace messages {

inline constexpr const char* message_file_name = "quillmer.dat";
inline constexpr const char* backup_file_name = "quillmer.bak";

// The five key numbers as both files (and the activity log) write them.
void append_key_fields(std::string& out, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr);
std::string key_fields(const t_block_key& key);

// A message's text is stored as it is, byte for byte: nothing is escaped.
// A CR would end the record's line and a Ctrl-Z the file, so neither ever
// enters a message from the edit line (see one_line_text); a text that holds
// one all the same (from another tool) is saved with a blank in its place,
// so that the file's lines stay whole.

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
    // The reading stopped at a damaged line, so that the lines before a
    // Ctrl-Z may still hold records: at a save those of a key that this run
    // entered or deleted give way to this run's records, as every record does.
    bool may_hold_records = false;
    // The keys that this run entered or deleted (note_entry).
    std::vector<t_block_key> changed_keys;
    // The file's lines end in LF alone (it holds no CR LF), so that the
    // lines of the part are told apart the same way.
    bool lf_lines = false;
};

// Tells the unread part of an entry or deletion at the key, so that a record
// of that key kept in it does not come back at the next start.
void note_entry(t_unread_part& unread, const t_block_key& key);

// The bytes a save writes after the records for the unread part: nothing
// when it holds only blanks (codes 32 or less, so that a blank last line
// heals after one run); otherwise every line kept as it is, except the lines
// that read as records (the five numbers within the line and a key that is a
// calendar moment) of a key in changed_keys, when may_hold_records.
std::string kept_part_text(const t_unread_part& unread);

// The reading of a message file's bytes.
struct t_read_result {
    t_mess_list mess_list;       // the records that survived expiry, in file order
    std::string backup;          // one backup line per record read, expired ones included
    t_unread_part unread;        // what reading did not reach
    std::string expired;         // the lines of the records expiry left out
    std::optional<std::string> error;  // the text of the error that stopped the reading
};

// Whether the file's lines end in LF alone: the part before a Ctrl-Z holds
// no CR LF but at least one LF.
bool lf_separated(std::string_view bytes);

// Line by line: each of the five numbers skips the characters of code 32 or
// less (0 at the end of the file) and takes up to 32 characters up to the
// next such character as a decimal integer ("Invalid numeric input"
// otherwise); the rest of the line runs from the character that ended the
// fifth number to the next CR, and the text is that rest less its first
// character. CR and one LF after it end the line (and LF alone, in a file
// without CR LF); a Ctrl-Z or the physical end ends the file. A key that is
// no calendar moment stops the reading at its line with the date or time
// encode error. The backup holds the lines of the records read and then the
// unread part byte for byte, so that it keeps every byte the file had.
t_read_result read_message_text(std::string_view bytes, int32_t expiry_days, platform::t_date_time now);

// The bytes of the message file for these records, followed by the given
// bytes (what a stopped load left unread, as kept_part_text gives it).
std::string message_file_text(const t_mess_list& mess_list, std::string_view unread_tail = {});

// Empties mess_list and unread, then fills them from the message file and
// writes the backup (nothing happens when the message file is missing).
// Expired records reach the backup but not the list. An error (a damaged
// line, a file or backup that cannot be read or written) is raised after
// mess_list holds the records before it and unread holds everything that was
// not taken in. A backup that cannot be written leaves the old backup as it
// was and does not stop the reading: its error is raised after the records
// are all in (before the error of a damaged line, which the next start shows).
void load_messages(const std::string& message_path, const std::string& backup_path, int32_t expiry_days,
                   platform::t_date_time now, t_mess_list& mess_list, t_unread_part& unread);

// Writes the records and the unread part in place of the message file,
// atomically: a failure raises its error and leaves the old file whole.
void save_messages(const std::string& message_path, const t_mess_list& mess_list,
                   const t_unread_part& unread = {});

}  // namespace messages
