// The session's own files: rescue copies, synced appends, the folder test and
// the removal of stale temporaries.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/session_files.h"
#include "platform/text_file.h"

namespace {

namespace fs = std::filesystem;
using test_support::t_temp_folder;

// Sets an environment variable for one test and puts the old value back.
class t_env {
public:
    // Takes nullptr to mean that the variable is to be unset, which differs from setting it to "".
    t_env(const char* name, const char* value) : name_(name)
    {
        // The old value is copied into a string before the variable is changed, because the
        // pointer from getenv may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // An empty optional means that the variable did not exist before, so it is removed again
    // instead of being left as "".
    ~t_env() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Only an absolute XDG_STATE_HOME counts. A relative, empty or unset one leads to .local/state
// below HOME, and the result ends in exactly one "/" whether or not the variable did.
TEST(rescue_folder, follows_an_absolute_state_home_and_falls_back_to_the_home_folder)
{
    const struct {
        const char* state;
        const char* expected;
    } cases[] = {
        {"/srv/state", "/srv/state/quillmere/"},
        {"/srv/state/", "/srv/state/quillmere/"},
        {"relative/state", "/home/ann/.local/state/quillmere/"},
        {"", "/home/ann/.local/state/quillmere/"},
        {nullptr, "/home/ann/.local/state/quillmere/"},
    };
    const t_env home("HOME", "/home/ann");
    for (const auto& c : cases) {
        // Built anew in each round, so the old value is back before the next case sets its own.
        const t_env state("XDG_STATE_HOME", c.state);
        EXPECT_EQ(platform::rescue_folder(), c.expected) << (c.state ? c.state : "(unset)");
    }
}

// The time goes into the name as six digits, 9:05:07 becoming 090507. Two copies of the same
// second would share that name, so the second one gets "-2" and the first keeps its contents.
TEST(rescue_copy, is_named_after_the_moment_private_and_never_overwrites_another)
{
    t_temp_folder folder;
    // Neither "deep" nor "state" exists yet, so the write has to create the missing parents as
    // well. The temporary string may go at the end of this statement because setenv copies the
    // value.
    const t_env state("XDG_STATE_HOME", (folder.path() + "deep/state").c_str());
    const platform::t_date_time moment = platform::encode_date(2026, 12, 22) + platform::encode_time(9, 5, 7, 0);
    const std::string first = platform::write_rescue_copy("one\r\n", moment);
    const std::string second = platform::write_rescue_copy("two\r\n", moment);
    EXPECT_EQ(first, folder.path() + "deep/state/quillmere/quillmer-2026-12-22-090507.dat");
    EXPECT_EQ(second, folder.path() + "deep/state/quillmere/quillmer-2026-12-22-090507-2.dat");
    EXPECT_EQ(platform::read_whole_file(first), "one\r\n");
    EXPECT_EQ(platform::read_whole_file(second), "two\r\n");
    struct stat info {};
    ASSERT_EQ(::stat((folder.path() + "deep/state/quillmere").c_str(), &info), 0);
    // Only the owner may enter the folder or read the copy, since it holds the user's own data.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A plain file stands where the state folder should be, so no folder can be created below it. The
// failure must arrive as t_error, the type the other file functions throw.
TEST(rescue_copy, a_folder_that_cannot_be_made_raises_the_file_error)
{
    t_temp_folder folder;
    platform::write_file_atomically(folder.file("state"), "a file where the folder belongs");
    const t_env state("XDG_STATE_HOME", folder.file("state").c_str());
    EXPECT_THROW(platform::write_rescue_copy("x", platform::encode_date(2026, 1, 1)), platform::t_error);
}

// The first append creates the file and the second one adds to it. A folder and a pipe are refused
// with an exception.
TEST(synced_append, appends_creates_and_refuses_what_is_not_a_plain_file)
{
    t_temp_folder folder;
    platform::append_to_file(folder.file("quillmer.old"), "a\r\n");
    platform::append_to_file(folder.file("quillmer.old"), "b\r\n");
    EXPECT_EQ(platform::read_whole_file(folder.file("quillmer.old")), "a\r\nb\r\n");
    fs::create_directory(folder.file("folder"));
    EXPECT_THROW(platform::append_to_file(folder.file("folder"), "x"), platform::t_error);
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
    // No reader: a plain open would wait for ever.
    EXPECT_THROW(platform::append_to_file(folder.file("pipe"), "x"), platform::t_error);
}

TEST(folder_takes_new_files, is_true_for_a_writable_folder_and_false_for_a_missing_one)
{
    t_temp_folder folder;
    EXPECT_TRUE(platform::folder_takes_new_files(folder.path()));
    EXPECT_FALSE(platform::folder_takes_new_files(folder.file("missing/")));
    // Also shows that asking about a missing folder did not create it, as that would count as an
    // entry.
    EXPECT_EQ(folder.entry_count(), 0) << "the test leaves nothing behind";
}

// A stale name is a dot, one of the given file names, two numbers and ".tmp", each part set off by
// a dot.
TEST(stale_temporaries, only_the_programs_own_plain_temporaries_are_removed)
{
    t_temp_folder folder;
    const char* stale[] = {".quillmer.dat.4242.1.tmp", ".quillmer.bak.1.17.tmp", ".quillmer.ini.99.3.tmp"};
    // Each name breaks the pattern in one way or another: a letter for a number, one number only,
    // another program's file, no leading dot, something after ".tmp", an empty number, and names
    // that are not temporaries at all.
    const char* kept[] = {".quillmer.dat.x.1.tmp", ".quillmer.dat.12.tmp",  ".other.dat.1.1.tmp",
                          "quillmer.dat.1.1.tmp",  ".quillmer.dat.1.1.tmp~", ".quillmer.dat..1.tmp",
                          "quillmer.dat",          "notes.tmp"};
    for (const char* name : stale)
        platform::append_to_file(folder.file(name), "half a file");
    for (const char* name : kept)
        platform::append_to_file(folder.file(name), "someone's file");
    fs::create_directory(folder.file(".quillmer.dat.5.5.tmp"));  // not a plain file
    const int removed = platform::remove_stale_temporaries(
        folder.path(), {"quillmer.dat", "quillmer.bak", "quillmer.ini"});
    // The folder with a matching name is neither removed nor counted.
    EXPECT_EQ(removed, 3);
    for (const char* name : stale)
        EXPECT_FALSE(fs::exists(folder.file(name))) << name;
    for (const char* name : kept)
        EXPECT_TRUE(fs::exists(folder.file(name))) << name;
    EXPECT_TRUE(fs::is_directory(folder.file(".quillmer.dat.5.5.tmp")));
}

}  // namespace
