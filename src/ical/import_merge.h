#pragma once
// How an import changes the message file: the new records go after the
// existing ones, and every byte the file held stays as it was.
#include <string>
#include <vector>

#include "ical/ical_import.h"
#include "messages/folder_messages.h"

namespace ical {

struct t_import_plan {
    std::vector<t_import_candidate> added;  // in the order they are appended
    long long already_present = 0;          // same key and text already in the file
    long long on_blocks_with_message = 0;   // added where the block had a message before
    long long joins = 0;                    // added messages that join the texts of several events
    long long texts_beyond_join_limit = 0;  // texts left out of a join, past max_texts_per_join
    std::string file_bytes;                 // the message file after the import
};

// Events of one import that land on one block give one message: their
// texts in start order, "; " between, after the block's message when it has
// one that does not already hold them; at most this many texts a block.
inline constexpr size_t max_texts_per_join = 20;
inline constexpr const char* join_separator = "; ";

// A candidate is already present when the file holds a record of the same
// key and text; with an ordinal from an export, when it holds more such
// records than the ordinal, so that identical records of one export all come
// back once; an ordinal beyond the identical records present and those of
// the file itself is no export's and is read as no ordinal. The new lines stand after the records that were read and before
// any unread part of a damaged file, which is kept byte for byte.
t_import_plan plan_import(const messages::t_folder_messages& existing,
                          const std::vector<t_import_candidate>& candidates);
// The same against records held in memory (the window's list, which its own
// saves write): file_bytes stays empty.
t_import_plan plan_import(const messages::t_mess_list& existing, const std::vector<t_import_candidate>& candidates);
// The plan's added messages as records, in the order they are appended.
messages::t_mess_list added_records(const t_import_plan& plan);

}  // namespace ical
