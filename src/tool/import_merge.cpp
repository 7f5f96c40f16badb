/*
 * Works out the message file an import would leave, without writing it. plan_import counts the
 * records already held, sorts the candidates into new and present ones, and joins head_of's bytes,
 * the new lines and the unread part. An unread part that is not the end of the file raises an
 * error once there is something to add.
 */
#include "tool/import_merge.h"

#include <map>
#include <set>
#include <tuple>

#include "platform/error.h"

namespace tool {

namespace {

using t_key_tuple = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;
using t_record_tuple = std::tuple<t_key_tuple, std::string>;

t_key_tuple tuple_of(const t_block_key& k) { return {k.yr, k.mth, k.day, k.hr, k.qtr_hr}; }

constexpr const char* text_unread_not_at_end =
    "the damaged part of quillmer.dat could not be placed: nothing was changed";

// The bytes before the unread part, ending with a closed line so that the
// first new record starts a line of its own. A line ends only at a CR.
std::string head_of(const t_folder_messages& existing)
{
    const std::string& bytes = existing.bytes;
    const std::string& unread = existing.reading.unread.bytes;
    // The sizes are compared first, or the subtraction would wrap below zero. An empty unread part
    // matches, and the whole file is then the head.
    if (unread.size() > bytes.size() || bytes.compare(bytes.size() - unread.size(), unread.size(), unread) != 0)
        throw platform::t_error(text_unread_not_at_end);
    std::string head = bytes.substr(0, bytes.size() - unread.size());
    const bool closed = head.empty() || head.back() == '\r' ||
                        (head.size() >= 2 && head.compare(head.size() - 2, 2, "\r\n") == 0);
    if (!closed)
        head += "\r\n";
    return head;
}

}  // namespace

t_import_plan plan_import(const t_folder_messages& existing, const std::vector<t_import_candidate>& candidates)
{
    t_import_plan plan;
    std::map<t_record_tuple, long long> held;
    std::set<t_key_tuple> blocks_with_message;
    const messages::t_mess_list& list = existing.reading.mess_list;
    for (int i = 0; i < list.count(); ++i) {
        ++held[{tuple_of(list[i].key()), list[i].mess}];
        blocks_with_message.insert(tuple_of(list[i].key()));
    }

    messages::t_mess_list added;
    for (const t_import_candidate& c : candidates) {
        // A key and text not met yet start at 0. With one copy held, ordinals 0, 1 and 2 give
        // present (1 > 0), added (1 > 1 fails, copies become 2) and added (2 > 2 fails).
        long long& copies = held[{tuple_of(c.key), c.text}];
        if (copies > c.ordinal.value_or(0)) {
            ++plan.already_present;
            continue;
        }
        ++copies;
        // Blocks filled by earlier candidates of this same import count too.
        if (!blocks_with_message.insert(tuple_of(c.key)).second)
            ++plan.on_blocks_with_message;
        plan.added.push_back(c);
        added.add(std::make_unique<messages::t_list_itm>(c.text, c.key.yr, c.key.mth, c.key.day, c.key.hr,
                                                         c.key.qtr_hr));
    }
    // file_bytes stays empty here: test added before writing it to the message file.
    if (plan.added.empty())
        return plan;
    plan.file_bytes = head_of(existing) + messages::message_file_text(added) + existing.reading.unread.bytes;
    return plan;
}

}  // namespace tool
