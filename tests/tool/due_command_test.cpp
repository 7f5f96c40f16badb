// quillmere-messages due: the messages whose reminder falls due within the
// next minutes, with the minutes before of the folder's settings file.
#include <gtest/gtest.h>

#include "messages/message_file.h"
#include "messages/temp_folder.h"
#include "tool/commands.h"
#include "tool_world.h"

namespace {

using test_support::list_of;
using test_support::run;
using test_support::t_run;
using test_support::write_bytes;

// Runs the due command in-process against a temporary folder with a fixed clock, and checks its
// output and exit status. SetUp writes one message file for each test, and due() puts the folder
// and the command name in front of a case's own arguments. The first test varies the settings file
// and the minutes to pin down both ends of the time window; the second covers arguments the
// command must refuse.
class due_command : public ::testing::Test {
protected:
    // 09:00 on Tuesday 23 March 2027.
    test_support::t_tool_world world{2027, 3, 23, 9, 0};
    test_support::t_temp_folder folder;

    void SetUp() override
    {
        // Dentist stands before Standup although it falls due later, so output in file order would
        // fail the tests.
        write_bytes(folder.file("quillmer.dat"),
                    messages::message_file_text(list_of({
                        {{2027, 3, 23, 10, 15}, "Dentist"},
                        {{2027, 3, 23, 9, 15}, "Standup"},
                        {{2027, 3, 23, -1, -1}, "Today: begun, none ahead"},
                        {{2027, 3, 24, -1, -1}, "Tomorrow"},
                        {{2027, 3, -1, -1, -1}, "March"},
                        {{2027, 3, 23, 9, 0}, "Now"},
                        {{2027, 3, 23, 12, -1}, "Lunch"},
                        {{2027, 3, 23, 12, -1}, ""},  // deleted
                    })));
    }
    // Takes args by value, because the folder and command name are inserted into it; the caller's
    // case stays as it was for the failure message.
    t_run due(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--folder", folder.path(), "due"});
        return run(args);
    }
};

// The window includes its start and excludes its end. Dentist falls due at 10:05, 65 minutes after
// 09:00, so 65 leaves it out and 66 lists it. With 900 the window ends at midnight, which leaves
// Tomorrow out; ten minutes taken off a whole day would give 23:50 and list it. With no minutes
// before, Now falls due at 09:00 itself and is listed, even with On=0.
TEST_F(due_command, lists_what_falls_due_within_the_minutes_in_due_order)
{
    struct t_case {
        const char* ini;
        std::vector<std::string> args;
        std::string out;
    };
    // Ten minutes before unless set: Standup falls due at 09:05, Dentist at
    // 10:05, Tomorrow at its midnight; Now and Today are past, March has none
    // and Lunch is deleted.
    const t_case cases[] = {
        {"", {}, "Tue 23 Mar 2027 09:15  Standup\n"},
        {"", {"--within", "65"}, "Tue 23 Mar 2027 09:15  Standup\n"},
        {"", {"--within", "66"}, "Tue 23 Mar 2027 09:15  Standup\nTue 23 Mar 2027 10:15  Dentist\n"},
        {"", {"--within", "0"}, ""},
        {"", {"--within", "900"}, "Tue 23 Mar 2027 09:15  Standup\nTue 23 Mar 2027 10:15  Dentist\n"},
        {"[Reminders]\r\nOn=0\r\nMinutes Before=0\r\n", {}, "Tue 23 Mar 2027 09:00  Now\nTue 23 Mar 2027 09:15  Standup\n"},
        {"[Reminders]\r\nMinutes Before=120\r\n", {"--within", "1000"}, "Wed 24 Mar 2027        Tomorrow\n"},
    };
    for (const t_case& c : cases) {
        // Overwritten for each case, so that one case's minutes before cannot carry over into the
        // next.
        write_bytes(folder.file("quillmer.ini"), c.ini);
        const t_run r = due(c.args);
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_EQ(r.out, c.out) << c.ini << " " << testing::PrintToString(c.args);
    }
}

TEST_F(due_command, wrong_minutes_and_options_are_usage_errors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--within", "-1"}, {"--within", "ten"}, {"--within", "5x"}, {"--within"}, {"--format", "tsv"}, {"x"}}) {
        const t_run r = due(args);
        EXPECT_EQ(r.status, tool::exit_usage) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("due --help"), std::string::npos) << r.err;
    }
    // A folder that does not exist is a failure of the run, with a status other than that for
    // wrong arguments.
    EXPECT_EQ(run({"due", "--folder", folder.file("none")}).status, tool::exit_error);
    const t_run help = run({"due", "--help"});
    EXPECT_EQ(help.status, tool::exit_ok);
    EXPECT_NE(help.out.find("--within MINUTES"), std::string::npos);
    // Other commands are the other commands'.
    EXPECT_EQ(run({"--folder", folder.path(), "list", "--within", "5"}).status, tool::exit_usage);
}

}  // namespace
