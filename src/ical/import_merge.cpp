#include "ical/import_merge.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "platform/error.h"

namespace ical {

namespace {

using t_key_tuple = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;
using t_record_tuple = std::tuple<t_key_tuple, std::string>;

t_key_tuple tuple_of(const t_block_key& k) { return {k.yr, k.mth, k.day, k.hr, k.qtr_hr}; }

constexpr const char* text_unread_not_at_end =
    "the damaged part of quillmer.dat could not be placed: nothing was changed";

// The bytes before the unread part, ending with a closed line so that the
// first new record starts a line of its own. A line ends only at a CR.
std::string head_of(const messages::t_folder_messages& existing)
{
    const std::string& bytes = existing.bytes;
    const std::string& unread = existing.reading.unread.bytes;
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

namespace {

bool holds_part(const std::string& message, const std::string& text)
{
    if (message == text)
        return true;
    const std::string sep = join_separator;
    size_t at = 0;
    while (at <= message.size()) {
        const size_t end = std::min(message.find(sep, at), message.size());
        if (message.compare(at, end - at, text) == 0)
            return true;
        at = end + sep.size();
    }
    return false;
}

// The candidates with the texts of each block joined: the place of a
// block's first candidate takes the joined one.
std::vector<t_import_candidate> joined(const std::vector<t_import_candidate>& candidates,
                                       const std::map<t_key_tuple, std::string>& newest, t_import_plan& plan)
{
    std::map<t_key_tuple, std::vector<const t_import_candidate*>> by_block;
    for (const t_import_candidate& c : candidates)
        if (!c.ordinal)
            by_block[tuple_of(c.key)].push_back(&c);
    std::vector<t_import_candidate> out;
    std::set<t_key_tuple> done;
    for (const t_import_candidate& c : candidates) {
        const t_key_tuple block = tuple_of(c.key);
        auto group = by_block.find(block);
        if (c.ordinal || group == by_block.end() || group->second.size() < 2) {
            out.push_back(c);
            continue;
        }
        if (!done.insert(block).second)
            continue;
        std::vector<const t_import_candidate*> texts = group->second;
        std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->start < b->start; });
        std::vector<std::string> unique;
        for (const auto* t : texts)
            if (std::find(unique.begin(), unique.end(), t->text) == unique.end())
                unique.push_back(t->text);
        if (unique.size() < 2) {
            for (const auto* t : texts)
                out.push_back(*t);  // one text again and again: the copies are already present
            continue;
        }
        const auto has = newest.find(block);
        const std::string* message = has != newest.end() ? &has->second : nullptr;
        std::string text = message != nullptr ? *message : std::string();
        // The texts the block's message already holds count towards the
        // limit, so that importing the file again does not go past it.
        size_t held = 0;
        for (const std::string& t : unique)
            if (message != nullptr && holds_part(*message, t))
                ++held;
        size_t taken = 0;
        std::vector<std::string> beyond;
        for (const std::string& t : unique) {
            if (message != nullptr && holds_part(*message, t))
                continue;
            if (held + taken >= max_texts_per_join) {
                beyond.push_back(t);
                continue;
            }
            if (!text.empty())
                text += join_separator;
            text += t;
            ++taken;
        }
        plan.texts_beyond_join_limit += static_cast<long long>(beyond.size());
        if (taken == 0) {
            // The block holds as many of the texts as it takes: the others are left out, not present.
            for (const auto* t : texts)
                if (std::find(beyond.begin(), beyond.end(), t->text) == beyond.end())
                    ++plan.already_present;
            continue;
        }
        ++plan.joins;
        out.push_back({c.key, text, std::nullopt, texts.front()->start});
    }
    return out;
}

}  // namespace

t_import_plan plan_import(const messages::t_mess_list& list, const std::vector<t_import_candidate>& given)
{
    t_import_plan plan;
    std::map<t_record_tuple, long long> held;
    std::set<t_key_tuple> blocks_with_message;
    std::map<t_key_tuple, std::string> newest;
    for (int i = 0; i < list.count(); ++i) {
        ++held[{tuple_of(list[i].key()), list[i].mess}];
        blocks_with_message.insert(tuple_of(list[i].key()));
        newest[tuple_of(list[i].key())] = list[i].mess;
    }
    // An ordinal counts up to the identical records present and the file's own.
    std::map<t_record_tuple, long long> in_file;
    for (const t_import_candidate& c : given)
        if (c.ordinal)
            ++in_file[{tuple_of(c.key), c.text}];
    // The candidates are copied only when an ordinal changes: an import of
    // another program's file holds none, and can hold 200,000 candidates.
    std::vector<t_import_candidate> checked;
    if (!in_file.empty()) {
        checked = given;
        for (t_import_candidate& c : checked) {
            if (!c.ordinal)
                continue;
            const t_record_tuple record{tuple_of(c.key), c.text};
            const auto present = held.find(record);
            if (*c.ordinal >= (present != held.end() ? present->second : 0) + in_file[record])
                c.ordinal.reset();
        }
    }
    std::vector<t_import_candidate> candidates = joined(in_file.empty() ? given : checked, newest, plan);
    checked = {};

    for (t_import_candidate& c : candidates) {
        long long& copies = held[{tuple_of(c.key), c.text}];
        if (copies > c.ordinal.value_or(0)) {
            ++plan.already_present;
            continue;
        }
        ++copies;
        if (!blocks_with_message.insert(tuple_of(c.key)).second)
            ++plan.on_blocks_with_message;
        plan.added.push_back(std::move(c));
    }
    return plan;
}

messages::t_mess_list added_records(const t_import_plan& plan)
{
    messages::t_mess_list added;
    for (const t_import_candidate& c : plan.added)
        added.add(std::make_unique<messages::t_list_itm>(c.text, c.key.yr, c.key.mth, c.key.day, c.key.hr,
                                                         c.key.qtr_hr));
    return added;
}

t_import_plan plan_import(const messages::t_folder_messages& existing,
                          const std::vector<t_import_candidate>& given)
{
    t_import_plan plan = plan_import(existing.reading.mess_list, given);
    if (plan.added.empty())
        return plan;
    plan.file_bytes =
        head_of(existing) + messages::message_file_text(added_records(plan)) + existing.reading.unread.bytes;
    return plan;
}

}  // namespace ical
