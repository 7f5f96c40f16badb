/*
 * Walks the list once and lets a later index overwrite an earlier one under the same key: keys A,
 * B, A give false, true, true.
 */
#include "messages/block_messages.h"

#include <unordered_map>

namespace messages {

std::vector<bool> block_message_flags(const t_mess_list& list)
{
    std::unordered_map<t_block_key, int, t_block_key_hash> last;
    for (int i = 0; i < list.count(); ++i)
        last[list[i].key()] = i;
    std::vector<bool> flags(static_cast<size_t>(list.count()), false);
    for (const auto& [key, index] : last)
        flags[static_cast<size_t>(index)] = true;
    return flags;
}

}  // namespace messages
