// The folder of the instance socket without a runtime folder: a folder of the
// user's own under the temporary folder, made owner-only, and refused when
// anything else stands under its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "session/instance_socket.h"
#include "session/socket_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets an empty "tmp" as the temporary folder and a "prog" as the program folder, so the
// real temporary folder's own entry is never touched. own() builds the expected name by itself
// from the effective user id, and the results are compared with it.
class SocketFolder : public testing::Test {
protected:
    void SetUp() override
    {
        static int count = 0;
        root_ = fs::temp_directory_path() / ("qf" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        fs::remove_all(root_);
        fs::create_directories(root_ / "tmp");
        fs::create_directories(root_ / "prog");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string tmp() const { return (root_ / "tmp").string(); }
    std::string own() const { return tmp() + "/quillmere-" + std::to_string(::geteuid()); }

    fs::path root_;
};

TEST_F(SocketFolder, IsMadeOwnerOnlyAndThenUsedAsItIs)
{
    ::umask(0);  // whatever the user's mask, nobody else may enter it
    // With an empty mask the system removes no permission bits, so the 0700 checked below must
    // come from the function itself. The mask belongs to the whole process and is therefore set
    // again right after.
    const auto folder = session::own_temp_folder(tmp());
    ::umask(022);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, own());
    struct stat st {};
    // lstat looks at the entry itself, so a link to a good folder would not pass as one.
    ASSERT_EQ(::lstat(folder->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the permission bits are compared; st_mode also holds the kind of file.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(session::own_temp_folder(tmp() + "/"), folder) << "the second start finds the same folder";
    // And it serves the socket's own checks.
    const auto socket = session::instance_socket_path((root_ / "prog").string(), folder->c_str());
    ASSERT_TRUE(socket);
    EXPECT_EQ(socket->rfind(own() + "/quillmere-", 0), 0u) << *socket;
}

TEST_F(SocketFolder, AnythingElseUnderItsNameIsRefused)
{
    const struct {
        const char* name;
        // Puts one obstacle in the place of the user's folder. The lambdas below capture nothing,
        // so they fit a plain function pointer.
        void (*make)(const std::string& own, const fs::path& root);
        bool needs_root;
    } rows[] = {
        {"a link to a folder of the user's own",
         [](const std::string& own, const fs::path& root) {
             // The target is the user's own and closed to others, so it would pass by itself; only
             // the link can be the reason to refuse.
             fs::create_directories(root / "elsewhere");
             ::chmod((root / "elsewhere").c_str(), 0700);
             fs::create_directory_symlink(root / "elsewhere", own);
         },
         false},
        {"a dangling link",
         [](const std::string& own, const fs::path& root) { fs::create_symlink(root / "nowhere", own); }, false},
        {"a plain file", [](const std::string& own, const fs::path&) { std::ofstream(own) << "x"; }, false},
        {"a folder others may enter",
         [](const std::string& own, const fs::path&) {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0755);
         },
         false},
        {"another user's folder",
         [](const std::string& own, const fs::path&) {
             fs::create_directory(own);
             ::chmod(own.c_str(), 0700);
             // A failed assertion leaves only this lambda; the checks in the loop still run.
             ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
         },
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.needs_root && ::geteuid() != 0)
            continue;  // making another user's folder needs root
        // Each row starts from an empty folder, or the obstacle of the row before would still
        // stand there. "elsewhere" lies outside "tmp" and has to go separately.
        fs::remove_all(root_ / "tmp");
        fs::remove_all(root_ / "elsewhere");
        fs::create_directories(root_ / "tmp");
        r.make(own(), root_);
        EXPECT_FALSE(session::own_temp_folder(tmp()));
        // Without a runtime folder this falls back on the same temporary folder and must pass the
        // refusal on.
        EXPECT_FALSE(session::socket_folder(nullptr, tmp()));
    }
}

TEST_F(SocketFolder, TheRuntimeFolderComesFirst)
{
    // A runtime folder that is given comes back as it is. Whether it is fit for a socket is
    // checked later, in instance_socket_path.
    EXPECT_EQ(session::socket_folder("/run/user/1000", tmp()), "/run/user/1000");
    EXPECT_EQ(session::socket_folder("", tmp()), own()) << "an empty variable counts as none";
    EXPECT_EQ(session::socket_folder(nullptr, tmp()), own());
    // Only the user's own folder is made; a missing temporary folder above it is not.
    EXPECT_FALSE(session::socket_folder(nullptr, (root_ / "missing").string())) << "no temporary folder";
    EXPECT_FALSE(session::socket_folder(nullptr, ""));
}

}  // namespace
