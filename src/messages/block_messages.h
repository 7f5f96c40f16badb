#pragma once
// Which records are their blocks' messages. Several records may share a key:
// the last of them in list order is what the window shows, the others are the
// block's history, kept in the message file but no message of their own.
#include <vector>

#include "messages/mess_list.h"

namespace messages {

// For each record, in list order, whether it is the last record of its key.
std::vector<bool> block_message_flags(const t_mess_list& list);

}  // namespace messages
