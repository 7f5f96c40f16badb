#pragma once
// How an import changes the message file: the new records go after the
// existing ones, and every byte the file held stays as it was.
#include <string>
#include <vector>

#include "tool/folder_messages.h"
#include "tool/ical_import.h"

namespace tool {

struct t_import_plan {
    std::vector<t_import_candidate> added;  // in the order they are appended
    long long already_present = 0;          // same key and text already in the file
    long long on_blocks_with_message = 0;   // added where the block had a message before
    std::string file_bytes;                 // the message file after the import
};

// A candidate is already present when the file holds a record of the same
// key and text; with an ordinal from an export, when it holds more such
// records than the ordinal, so that identical records of one export all come
// back once. The new lines stand after the records that were read and before
// any unread part of a damaged file, which is kept byte for byte.
t_import_plan plan_import(const t_folder_messages& existing, const std::vector<t_import_candidate>& candidates);

}  // namespace tool
