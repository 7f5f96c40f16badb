#include "messages/one_line.h"

#include <gtest/gtest.h>

namespace {

TEST(one_line_text, line_breaks_and_ctrl_z_become_blanks_and_nothing_else_changes)
{
    struct row { std::string typed; std::string entered; };
    const row rows[] = {
        {"first\r\nsecond", "first  second"},
        {"\r", " "},
        {"\n\n", "  "},
        {"a\x1a" "b", "a b"},
        {"plain text", "plain text"},
        // Other control bytes, DLE among them, and UTF-8 stay as they are.
        {std::string("\x10M\t\0z", 5), std::string("\x10M\t\0z", 5)},
        {"caf\xc3\xa9\r\n\xe2\x82\xac", "caf\xc3\xa9  \xe2\x82\xac"},
        {"", ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(messages::one_line_text(r.typed), r.entered);
        EXPECT_EQ(messages::breaks_lines(r.typed), r.typed != r.entered);
    }
}

}  // namespace
