/*
 * Walks text one logical line at a time without copying: next sets the byte range of a line with
 * its folds, and unfolded builds the joined text on request. Call next, and have it return true,
 * before reading a line.
 */
#include "ical/content_lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ical {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_break(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Only line is converted to upper case, so upper_head must already be in it.
bool starts_with_ignoring_case(std::string_view line, std::string_view upper_head)
{
    if (line.size() < upper_head.size())
        return false;
    for (size_t i = 0; i < upper_head.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(line[i])) != upper_head[i])
            return false;
    return true;
}

// Positions must not go backwards between calls, as a cached break at or after the position is
// reused. The text's size stands for no break.
size_t t_line_cursor::next_break(size_t at)
{
    const auto find = [&](size_t& cached, char c) {
        if (cached == std::string_view::npos || cached < at) {
            const void* p = std::memchr(text_.data() + at, c, text_.size() - at);
            cached = p != nullptr ? static_cast<size_t>(static_cast<const char*>(p) - text_.data()) : text_.size();
        }
        return cached;
    };
    return std::min(find(next_cr_, '\r'), find(next_lf_, '\n'));
}

bool t_line_cursor::next()
{
    if (end_ >= text_.size())
        return false;
    begin_ = end_;
    size_t at = begin_;
    for (;;) {
        const size_t stop = next_break(at);
        if (stop == text_.size()) {
            end_ = stop;
            return true;
        }
        size_t after = stop + 1;
        if (text_[stop] == '\r' && after < text_.size() && text_[after] == '\n')
            ++after;
        // In "AB\r\n C\r\n" the break at 2 is followed by a blank at 4, so the search resumes at 5
        // and the line ends at 8; unfolded gives "ABC".
        if (after < text_.size() && is_blank(text_[after])) {
            at = after + 1;
            continue;
        }
        end_ = after;
        return true;
    }
}

void t_line_cursor::unfolded(std::string& out) const
{
    out.clear();
    size_t i = begin_;
    while (i < end_) {
        size_t stop = i;
        while (stop < end_ && !is_break(text_[stop]))
            ++stop;
        out.append(text_.data() + i, stop - i);
        if (stop == end_)
            break;
        i = stop + 1;
        if (text_[stop] == '\r' && i < end_ && text_[i] == '\n')
            ++i;
        if (i < end_)
            ++i;  // the blank that folds the line
    }
}

}  // namespace ical
