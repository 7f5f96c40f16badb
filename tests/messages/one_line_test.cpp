/*
 * Checks that text for a message line loses whatever could end the line or the file. one_line_text
 * turns CR, LF and Ctrl-Z into a blank each, and breaks_lines tells whether it would change
 * anything. one_line_edit does the same only to what lies between the common start and common end
 * of the old and new text, so a stored LF lives on.
 */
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

TEST(one_line_edit, only_what_the_edit_brings_in_is_changed)
{
    struct row { const char* name; std::string before; std::string after; std::string entered; };
    // When x\ny becomes x\n\ny, the stored start x\n is matched first, so only the second LF turns
    // into a blank.
    const row rows[] = {
        {"a paste into an empty line", "", "first\r\nsecond", "first  second"},
        {"a paste in the middle", "ab", "a\r\nb", "a  b"},
        {"a paste over a selection", "abcd", "a\n\nd", "a  d"},
        {"a stored LF stays while typing after it", "one\ntwo", "one\ntwo!", "one\ntwo!"},
        {"and while typing before it", "one\ntwo", "!one\ntwo", "!one\ntwo"},
        {"a deletion brings nothing in", "a\nb\nc", "a\nc", "a\nc"},
        {"a pasted LF beside a stored one", "x\ny", "x\n\ny", "x\n y"},
        {"a Ctrl-Z typed", "ab", "a\x1a" "b", "a b"},
        {"the whole line replaced", "old\ntext", "new\rtext", "new text"},
        {"nothing changed", "same", "same", "same"},
    };
    for (const row& r : rows)
        EXPECT_EQ(messages::one_line_edit(r.before, r.after), r.entered) << r.name;
}

}  // namespace
