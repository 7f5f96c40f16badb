// Export, then import: every block's message whose block has not begun comes
// back byte for byte and in order; the older texts of a block stay behind.
#include <gtest/gtest.h>

#include "messages/message_file.h"
#include "messages/temp_folder.h"
#include "platform/text_file.h"
#include "tool/commands.h"
#include "tool_world.h"

namespace {

using test_support::list_of;
using test_support::run;
using test_support::t_run;
using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

// Now is 09:00 on 10 January 2027.
const std::vector<std::pair<t_record, bool>> records_and_whether_they_come_back = {
    {{{2027, 3, 23, 10, -1}, "Dentist"}, true},
    {{{2027, 3, 23, 10, -1}, "Dentist"}, true},  // a duplicate
    {{{2027, -1, -1, -1, -1}, "Jahr \xe9t\xe9 (Latin-1)"}, false},  // this year has begun
    {{{2028, -1, -1, -1, -1}, "Jahr \xe9t\xe9 (Latin-1)"}, true},
    {{{2026, 12, 24, -1, -1}, "past"}, false},
    {{{2027, 3, -1, -1, -1}, "M\xc3\xa4rz (UTF-8)"}, true},
    {{{2027, 3, 23, 10, 45}, "  two blanks, a comma; a semicolon\\ a backslash"}, true},
    {{{2027, 3, 23, 10, -1}, "Other text at the same block"}, true},
    {{{2028, 2, 29, -1, -1}, "leap day \x80\xff\x7f\t tab"}, true},
    {{{2027, 1, 10, 9, -1}, "this hour has begun"}, false},
    {{{2027, 1, 10, 9, 15}, "a quarter-hour still to come"}, true},
    {{{9999, 12, 31, 23, 45}, "the last quarter-hour"}, true},
    {{{9999, -1, -1, -1, -1}, "the last year"}, true},
    {{{2027, 3, 23, 10, -1}, "Dentist"}, true},  // a third, after others
};

// Splits the table into what goes in and what should come out, exports the first from one folder,
// imports it into an empty second one, and compares whole files as bytes, since some texts are not
// valid UTF-8. Importing into the first folder again must then change nothing.
TEST(round_trip, every_message_not_begun_comes_back_byte_for_byte_in_order)
{
    test_support::t_tool_world world;
    t_temp_folder from, to, outside;
    std::vector<t_record> all, back;
    const auto& table = records_and_whether_they_come_back;
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& [record, comes_back] = table[i];
        all.push_back(record);
        bool replaced_later = false;
        // Looks ahead for a later row with the same key. Of the four rows at 10:00 on 23 March
        // 2027, the first three find one and drop out, so the last Dentist alone is expected.
        for (size_t j = i + 1; j < table.size(); ++j)
            replaced_later = replaced_later || table[j].first.key == record.key;
        if (comes_back && !replaced_later)
            back.push_back(record);
    }
    // Kept for the end, where the source folder's file must still equal it.
    const std::string original = messages::message_file_text(list_of(all));
    write_bytes(from.file("quillmer.dat"), original);
    const std::string ics = outside.file("out.ics");

    const t_run exported = run({"--folder", from.path(), "export", ics});
    ASSERT_EQ(exported.status, tool::exit_ok) << exported.err;
    const t_run imported = run({"--folder", to.path(), "import", ics});
    ASSERT_EQ(imported.status, tool::exit_ok) << imported.err;

    EXPECT_EQ(read_bytes(to.file("quillmer.dat")), messages::message_file_text(list_of(back)));
    // 11 rows are marked as coming back; less the 3 replaced at 10:00 that leaves 8.
    EXPECT_NE(imported.out.find("Added 8 messages."), std::string::npos) << imported.out;
    // The year 2027, 24 December 2026 and the hour 09:00 today. The 3 replaced texts are in
    // neither count: 8 and 3 make 11 of the 14 rows.
    EXPECT_NE(imported.out.find("Skipped: 3 (3 whose block has begun)"), std::string::npos) << imported.out;

    // Into the folder it came from: everything is already there, nothing changes.
    const t_run again = run({"--folder", from.path(), "import", ics});
    ASSERT_EQ(again.status, tool::exit_ok) << again.err;
    EXPECT_NE(again.out.find("Added 0 messages.\nAlready present: 8."), std::string::npos) << again.out;
    EXPECT_EQ(read_bytes(from.file("quillmer.dat")), original);
    // Neither the export nor an import that adds nothing may leave a log.
    EXPECT_FALSE(platform::file_exists(from.file("quillmer.log")));
}

}  // namespace
