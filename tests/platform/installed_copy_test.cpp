// Which folder a copy keeps the user's files in, and where it reads its own
// data files: beside itself, unless it is laid out as installed.
#include "platform/installed_copy.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/program_folder.h"

namespace {

using test_support::t_temp_folder;
namespace fs = std::filesystem;

// Gives the permission bits with the set-id and sticky bits, or 0 when stat fails, so a folder
// that was never made fails a comparison with 0700 instead of ending the test program.
mode_t mode_of(const std::string& path)
{
    // The word struct is needed here, because the function stat hides the type of the same name.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(installed_copy, only_a_bin_folder_beside_share_quillmere_counts_as_installed)
{
    t_temp_folder root;
    // Folder names are joined to this without a separator, so every row relies on path() ending in
    // a slash.
    const std::string r = root.path();
    for (const char* folder : {"usr/bin", "usr/share/quillmere", "opt/bin", "build/quillmere", "usr/sbin",
                               "file/bin", "file/share", "bin", "share/quillmere"})
        fs::create_directories(r + folder);
    // A plain file takes the place where the data folder would be, so a check that the path merely
    // exists would wrongly pass the "file/bin/" row.
    std::ofstream(r + "file/share/quillmere") << "not a folder";

    // No value in data means the copy does not count as installed. A found folder comes back in
    // one form, ending in a slash and without "." parts: "usr/bin", "usr/bin/" and "usr/./bin/"
    // all give "usr/share/quillmere/". The prefix itself is free, as the "bin/" row directly under
    // the root shows.
    const struct {
        std::string executable_folder;
        std::optional<std::string> data;
    } rows[] = {
        {r + "usr/bin/", r + "usr/share/quillmere/"},
        {r + "usr/bin", r + "usr/share/quillmere/"},
        {r + "usr/./bin/", r + "usr/share/quillmere/"},
        {r, std::nullopt},
        {r + "bin/", r + "share/quillmere/"},
        {r + "opt/bin/", std::nullopt},     // no data folder beside: a portable copy in a folder called bin
        {r + "build/quillmere/", std::nullopt},
        {r + "usr/sbin/", std::nullopt},
        {r + "file/bin/", std::nullopt},    // share/quillmere is a file
        {"/", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::installed_data_folder(row.executable_folder), row.data) << row.executable_folder;
}

TEST(installed_copy, user_folder_follows_xdg_data_home_else_the_home_folder)
{
    // The first argument wins only when it is an absolute path; unset, empty and relative values
    // all fall through to the home folder. The home folder must be absolute too, otherwise the
    // result is empty, meaning no folder is known. With "/data" set, an empty home does no harm.
    const struct {
        const char* xdg;
        std::string home;
        std::string expected;
    } rows[] = {
        {"/data", "/home/u", "/data/quillmere/"},
        {"/data/", "/home/u", "/data/quillmere/"},
        {nullptr, "/home/u", "/home/u/.local/share/quillmere/"},
        {"", "/home/u/", "/home/u/.local/share/quillmere/"},
        {"relative/data", "/home/u", "/home/u/.local/share/quillmere/"},   // to be ignored, as the standard says
        {nullptr, "", ""},
        {nullptr, "relative", ""},
        {"/data", "", "/data/quillmere/"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::user_data_folder(row.xdg, row.home), row.expected)
            << (row.xdg ? row.xdg : "(unset)") << " " << row.home;
}

TEST(installed_copy, an_installed_copy_splits_the_users_files_from_its_data_every_other_keeps_both_beside_itself)
{
    t_temp_folder root;
    fs::create_directories(root.file("usr/bin"));
    fs::create_directories(root.file("usr/share/quillmere"));
    fs::create_directories(root.file("portable"));

    // Both folders have to exist on disk before this call, since the layout around usr/bin/ is
    // what makes the copy installed.
    const platform::t_copy_folders installed =
        platform::copy_folders(root.file("usr/bin/"), "/data", "/home/u");
    EXPECT_TRUE(installed.installed);
    EXPECT_EQ(installed.files, "/data/quillmere/");
    EXPECT_EQ(installed.data, root.file("usr/share/quillmere/"));

    // The same data and home folders are passed as above, which shows that a portable copy ignores
    // them.
    const platform::t_copy_folders portable = platform::copy_folders(root.file("portable/"), "/data", "/home/u");
    EXPECT_FALSE(portable.installed);
    EXPECT_EQ(portable.files, root.file("portable/"));
    EXPECT_EQ(portable.data, root.file("portable/"));
}

TEST(installed_copy, the_home_folder_comes_from_the_password_database_without_home)
{
    const char* saved = std::getenv("HOME");
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv or unsetenv has run.
    const std::string kept = saved ? saved : "";
    ::setenv("HOME", "/somewhere/else", 1);
    EXPECT_EQ(platform::home_folder(), "/somewhere/else");
    ::unsetenv("HOME");
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(platform::home_folder(), entry->pw_dir);
    if (saved)
        ::setenv("HOME", kept.c_str(), 1);
}

TEST(installed_copy, a_made_folder_and_its_missing_parents_are_the_users_alone)
{
    t_temp_folder root;
    // Under mask 022 an ordinary new folder gets 0777 less 022, which is 0755. A result of 0700
    // therefore has to come from the function under test and not from the mask of whoever runs it.
    const mode_t old_mask = ::umask(022);
    fs::create_directories(root.file("home"));
    fs::permissions(root.file("home"), fs::perms(0755));

    // Three levels are missing here, and the loop below checks each one, so setting the mode of
    // the last folder alone would fail.
    EXPECT_TRUE(platform::make_private_folder(root.file("home/.local/share/quillmere/")));
    for (const char* folder : {"home/.local", "home/.local/share", "home/.local/share/quillmere"})
        EXPECT_EQ(mode_of(root.file(folder)), 0700u) << folder;
    EXPECT_EQ(mode_of(root.file("home")), 0755u) << "a folder that was there keeps its mode";

    // Made again: nothing changes, also not a mode the user chose.
    fs::permissions(root.file("home/.local/share/quillmere"), fs::perms(0750));
    // A folder that is already there counts as success, with or without the closing slash.
    EXPECT_TRUE(platform::make_private_folder(root.file("home/.local/share/quillmere")));
    EXPECT_EQ(mode_of(root.file("home/.local/share/quillmere")), 0750u);

    // A file in the way, and an empty name: nothing made, and said so.
    std::ofstream(root.file("home/taken")) << "x";
    EXPECT_FALSE(platform::make_private_folder(root.file("home/taken")));
    // Here the file stands where a parent folder is needed, one level above the name asked for.
    EXPECT_FALSE(platform::make_private_folder(root.file("home/taken/quillmere/")));
    EXPECT_FALSE(platform::make_private_folder(""));
    ::umask(old_mask);
}

TEST(installed_copy, a_copy_that_is_not_installed_reads_its_data_files_beside_itself)
{
    // The test programs run from the build folder: not installed.
    EXPECT_FALSE(platform::runs_installed());
    EXPECT_EQ(platform::own_file("/opt/q/", "jade.bmp"), "/opt/q/jade.bmp");
    // Searching backwards from position 0 can match only at the start, so this is a "begins with"
    // check. The rest of the text is the real program folder, which differs from one machine to
    // the next.
    EXPECT_EQ(platform::folder_in_use_text().rfind("\nThis copy keeps its files in its own folder /", 0), 0u);
    // This setting outlives the test unless it is cleared, hence the call with std::nullopt at the
    // end.
    platform::set_test_program_folder("/opt/q/");
    EXPECT_EQ(platform::made_program_folder(), "/opt/q/");
    EXPECT_EQ(platform::folder_in_use_text(), "\nThis copy keeps its files in its own folder /opt/q/\n");
    platform::set_test_program_folder(std::nullopt);
}

}  // namespace
