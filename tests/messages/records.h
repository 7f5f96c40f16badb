#pragma once
// A message list's records as plain values, so that tests compare whole lists.
#include <string>
#include <vector>

#include "messages/mess_list.h"

struct t_record {
    calendar::t_block_key key;
    std::string text;
    bool operator==(const t_record&) const = default;
};

inline std::vector<t_record> records_of(const messages::t_mess_list& list)
{
    std::vector<t_record> out;
    for (int i = 0; i < list.count(); ++i)
        out.push_back({list[i].key(), list[i].mess});
    return out;
}
