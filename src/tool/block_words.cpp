/*
 * Turns a block and its text into one output line, for a reader or for a script, and works out the
 * order in which records are shown. The line builders return the line without a line end, which is
 * left to the caller. The order comes back as indexes, so the list itself is neither moved nor
 * changed.
 */
#include "tool/block_words.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace tool {

namespace {

constexpr const char* older_mark = "older";

}  // namespace

std::string list_line(const t_block_key& key, const std::string& text, const char* mark)
{
    std::string line = calendar::block_in_words_padded(key) + "  ";
    if (mark != nullptr && std::string_view(mark) == older_mark)
        line += std::string("(") + older_mark + ") ";
    line += text;
    return line;
}

std::string tsv_line(const t_block_key& key, const std::string& text, const char* mark)
{
    // Five ints of at most 11 characters each and five TABs make 60, so 80 leaves room for the
    // terminator.
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%d\t", key.yr, key.mth, key.day, key.hr, key.qtr_hr);
    // A script splits the line at TABs and LFs: those in the text, and the
    // backslash that marks them, are escaped.
    std::string line = numbers;
    if (mark != nullptr)
        line += std::string(mark) + "\t";
    for (char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\t')
            line += "\\t";
        else if (c == '\\')
            line += "\\\\";
        else
            line += c;
    }
    return line;
}

std::vector<int> time_order(const messages::t_mess_list& list)
{
    struct t_entry {
        platform::t_date_time start;
        int level;
        int index;
    };
    std::vector<t_entry> entries;
    entries.reserve(static_cast<size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        entries.push_back({calendar::block_start_time(list[i].key()), level_of(list[i].key()), i});
    // The year 2025 and the month 2025-01 both start on 1 January, so the level decides between
    // them; stability keeps list order within one block.
    std::stable_sort(entries.begin(), entries.end(), [](const t_entry& a, const t_entry& b) {
        return a.start != b.start ? a.start < b.start : a.level < b.level;
    });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const t_entry& e : entries)
        order.push_back(e.index);
    return order;
}

}  // namespace tool
