#pragma once
// The content lines of iCalendar text: a line ends at CR LF, LF or a lone
// CR (Lotus Notes and old Mac programs write CR alone), mixed as they come;
// a line end followed by a space or a tab continues the line.
#include <string>
#include <string_view>

namespace ical {

class t_line_cursor {
public:
    explicit t_line_cursor(std::string_view text) : text_(text) {}

    // Moves to the next line; false past the last.
    bool next();

    // The line's bytes as they stand, folds and line end included.
    size_t begin() const { return begin_; }
    size_t end() const { return end_; }
    // The first byte of the line (the line is never empty of bytes).
    char first() const { return text_[begin_]; }
    // The line unfolded, without its line end.
    void unfolded(std::string& out) const;

private:
    size_t next_break(size_t at);

    std::string_view text_;
    size_t begin_ = 0, end_ = 0;
    // Where the next CR and the next LF lie, found once each: a file of CRs
    // alone is not searched again for an LF at every line.
    size_t next_cr_ = std::string_view::npos, next_lf_ = std::string_view::npos;
};

bool starts_with_ignoring_case(std::string_view line, std::string_view upper_head);

}  // namespace ical
