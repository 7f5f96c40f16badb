/*
 * Turns the characters that end a line or the file into blanks, across a whole text or only in the
 * stretch an edit brought in. Each is replaced one for one, so lengths and positions stay.
 */
#include "messages/one_line.h"

#include <algorithm>

namespace messages {

namespace {
constexpr std::string_view line_breakers("\r\n\x1a", 3);
}

bool breaks_lines(std::string_view text)
{
    return text.find_first_of(line_breakers) != std::string_view::npos;
}

std::string one_line_text(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (line_breakers.find(c) != std::string_view::npos)
            c = ' ';
    return out;
}

std::string one_line_edit(std::string_view before, std::string_view after)
{
    size_t head = 0;
    const size_t shorter = std::min(before.size(), after.size());
    while (head < shorter && before[head] == after[head])
        ++head;
    // The tail may not reach into the head: from "aa" to "aaa" head is 2, tail 0.
    size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    std::string out(after);
    for (size_t i = head; i < after.size() - tail; ++i)
        if (line_breakers.find(out[i]) != std::string_view::npos)
            out[i] = ' ';
    return out;
}

}  // namespace messages
