#include "messages/one_line.h"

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

}  // namespace messages
