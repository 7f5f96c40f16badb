#pragma once
// What makes an exported record the same record again: its key, its text and
// its place among identical records. The export writes them into the UID and
// into a property of its own, which the import reads back in preference to
// DTSTART and SUMMARY so that a record comes back byte for byte.
#include <optional>
#include <string>
#include <vector>

#include "messages/mess_list.h"

namespace ical {

using calendar::t_block_key;

inline constexpr const char* record_property_name = "X-QUILLMERE-RECORD";

struct t_record_identity {
    t_block_key key;
    std::string text;  // the record's own bytes
    int ordinal = 0;   // how many identical records (key and text) come before it in the list
};

// For each record of the list, in list order, its ordinal.
std::vector<int> ordinals_of(const messages::t_mess_list& list);

// The same for the same record in every export: a digest of key, text and ordinal.
std::string record_uid(const t_record_identity& record);

// The property's value: the five key numbers, the ordinal and the text's
// bytes in base64, separated by spaces (characters iCalendar needs no escape for).
std::string record_property_value(const t_record_identity& record);
// Nothing when the value is not of that form.
std::optional<t_record_identity> parse_record_property(const std::string& value);

}  // namespace ical
