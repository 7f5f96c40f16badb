// The socket of a second start: where it lives, which sockets count as ours,
// and the exchange with a stand-in for the running copy.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "session/add_request.h"
#include "session/instance_socket.h"
#include "session/sync_texts.h"
#include "platform/datetime.h"

namespace fs = std::filesystem;

namespace {

// Every test gets its own folder tree with two parts: "run", closed to others and used as the
// runtime folder, and "prog", used as the program folder. The tests that talk over a socket all go
// the same way. listen_at binds a listener, serve_once accepts one connection on a thread of its
// own, the call under test runs on the test's thread, and the future then gives back what was
// asked. The listener must stay open until that future has been read.
class InstanceSocket : public testing::Test {
protected:
    void SetUp() override
    {
        // Short: a socket's whole path must fit its address.
        static int count = 0;
        // The process id keeps test programs running side by side apart, and the counter does so
        // for the tests of one process. An id can come round again, so a tree left by a broken-off
        // run is removed first.
        root_ = fs::temp_directory_path() / ("qs" + std::to_string(::getpid()) + "_" + std::to_string(++count));
        fs::remove_all(root_);
        fs::create_directories(root_ / "run");
        fs::create_directories(root_ / "prog");
        ::chmod((root_ / "run").c_str(), 0700);
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string run() const { return (root_ / "run").string(); }
    std::string prog() const { return (root_ / "prog").string(); }

    // A listening socket at path; its descriptor.
    int listen_at(const std::string& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short of its end, so the path
        // always keeps its terminating zero. A path that is too long would be cut and bound under
        // another name.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // EXPECT, not ASSERT: a fatal assertion returns nothing and cannot stand in a function
        // with a result. After a failed bind the test goes on with a descriptor that does not
        // listen.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // Listening starts before the descriptor is handed out, so a client that connects before
        // serve_once has reached accept waits in the queue instead of being refused.
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }

    fs::path root_;
};

// Serves one request as the running copy does: what it read, and whether it
// answered.
std::future<std::string> serve_once(int listener, bool answer)
{
    // The async policy forces a thread at once. A deferred task would run only inside get(), after
    // the asking side had already given up. The arguments are captured by value because the thread
    // outlives this call.
    return std::async(std::launch::async, [listener, answer] {
        // Blocks until a client connects, or until the listener is shut down, which makes accept
        // fail and gives "(no connection)".
        const int peer = ::accept(listener, nullptr, nullptr);
        if (peer < 0)
            return std::string("(no connection)");
        std::string request;
        char c;
        // Byte by byte up to the newline, which is not kept: "raise\n" comes back as "raise". An
        // early end of the stream also ends the loop and gives what had come until then.
        while (::read(peer, &c, 1) == 1 && c != '\n')
            request += c;
        // The reply goes out without its terminating zero. In the silent case the connection stays
        // open, so that the asking side meets silence and not an early end of the stream.
        if (answer)
            (void)::write(peer, session::forward_reply, std::strlen(session::forward_reply));
        else
            (void)::read(peer, &c, 1);  // until the asking side gives up and closes
        ::close(peer);
        return request;
    });
}

// One path is taken as the reference; every other spelling of the same folder must give exactly
// that path, and a different folder must give a different one.
TEST_F(InstanceSocket, IsNamedForTheFolderWhateverNameTheFolderIsGivenBy)
{
    const auto path = session::instance_socket_path(prog(), run().c_str());
    ASSERT_TRUE(path);
    // rfind from position 0 can match only at the very start, so this checks the prefix.
    EXPECT_EQ(path->rfind(run() + "/quillmere-", 0), 0u) << *path;
    EXPECT_EQ(path->substr(path->size() - 7), ".socket");
    fs::create_directory_symlink(root_ / "prog", root_ / "link");
    // The folder has to exist, because the path through "other/.." below leads through it.
    fs::create_directories(root_ / "other");
    EXPECT_EQ(session::instance_socket_path(prog() + "/", run().c_str()), path);
    EXPECT_EQ(session::instance_socket_path((root_ / "link").string() + "/", run().c_str()), path);
    // The runtime folder's own trailing slash must not show in the result either, or the same
    // socket would have two names.
    EXPECT_EQ(session::instance_socket_path((root_ / "other" / ".." / "prog").string(), (run() + "/").c_str()), path);
    // Copies started from different folders therefore do not meet at one socket.
    EXPECT_NE(session::instance_socket_path((root_ / "other").string(), run().c_str()), path);
}

// Each case spoils one condition and leaves the others good, so a refusal can have only the cause
// being tested. This is why the mode goes back to 0700 before the next case.
TEST_F(InstanceSocket, NoneWithoutARuntimeFolderOfTheUsersOwn)
{
    EXPECT_FALSE(session::instance_socket_path(prog(), nullptr));
    EXPECT_FALSE(session::instance_socket_path(prog(), ""));
    EXPECT_FALSE(session::instance_socket_path(prog(), (root_ / "missing").c_str()));
    ::chmod(run().c_str(), 0755);
    EXPECT_FALSE(session::instance_socket_path(prog(), run().c_str())) << "others may enter it";
    ::chmod(run().c_str(), 0700);
    // A hundred characters are fine for a folder's name, but with the run folder before it and the
    // socket's name after it the path no longer fits the 108 bytes that Linux gives a socket
    // address.
    const std::string deep = run() + "/" + std::string(100, 'd');
    fs::create_directories(deep);
    ::chmod(deep.c_str(), 0700);
    EXPECT_FALSE(session::instance_socket_path(prog(), deep.c_str())) << "too long for a socket address";
    // Only root can give a folder away, so for other users this case is left out. The mode is
    // still 0700 here, which leaves the owner as the only reason to refuse.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(run().c_str(), 65534, 65534), 0);
        EXPECT_FALSE(session::instance_socket_path(prog(), run().c_str())) << "another user's folder";
    }
}

// Owner and kind are checked apart: a plain file of the user's own fails on its kind, a real
// socket given to another user fails on its owner.
TEST_F(InstanceSocket, OnlyASocketOfTheUsersOwnCounts)
{
    // Any path will do here; the check does not depend on the name that instance_socket_path would
    // give.
    const std::string path = run() + "/s";
    EXPECT_FALSE(session::is_own_socket(path));
    { std::ofstream(run() + "/plain") << "x"; }
    EXPECT_FALSE(session::is_own_socket(run() + "/plain"));
    const int fd = listen_at(path);
    EXPECT_TRUE(session::is_own_socket(path));
    // The link points at the socket that has just passed, so the refusal can come only from the
    // link itself.
    fs::create_symlink(path, run() + "/link");
    EXPECT_FALSE(session::is_own_socket(run() + "/link")) << "a link is not followed";
    if (::geteuid() == 0) {
        // lchown changes the entry itself and would not follow a link to its target.
        ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(session::is_own_socket(path));
        // Nothing is sent to another user's socket.
        auto served = serve_once(fd, true);
        // The listener is live and ready to answer, so a false here means that the owner was
        // checked before anything was sent.
        EXPECT_FALSE(session::ask_running_copy(path, "", 200));
        ::shutdown(fd, SHUT_RDWR);
        // The shutdown has to come first: nobody has connected, and without it accept would block
        // and get() would never return.
        EXPECT_EQ(served.get(), "(no connection)");
    }
    ::close(fd);
}

// The true result and the line read on the other side are checked together, so both directions of
// the exchange are covered.
TEST_F(InstanceSocket, TheRunningCopyIsAskedWithTheActivationToken)
{
    const std::string path = *session::instance_socket_path(prog(), run().c_str());
    const int fd = listen_at(path);
    auto served = serve_once(fd, true);
    EXPECT_TRUE(session::ask_running_copy(path, "tok_123-abc", 5000));
    EXPECT_EQ(served.get(), "raise tok_123-abc");
    // serve_once takes a single connection, so the second question needs a second call on the same
    // listener. The first future has already been read, so replacing it waits for nothing.
    served = serve_once(fd, true);
    EXPECT_TRUE(session::ask_running_copy(path, "", 5000));
    // Without a token the space goes too: the line is "raise", not "raise " with an empty word
    // after it.
    EXPECT_EQ(served.get(), "raise");
    ::close(fd);
}

// Three kinds of failure give the same false: no socket file, a listener that reads but stays
// silent, and a socket file whose listener is gone.
TEST_F(InstanceSocket, ACopyThatDoesNotAnswerOrIsGoneIsNoAnswer)
{
    const std::string path = *session::instance_socket_path(prog(), run().c_str());
    EXPECT_FALSE(session::ask_running_copy(path, "", 200)) << "no socket";
    const int fd = listen_at(path);
    auto served = serve_once(fd, false);
    EXPECT_FALSE(session::ask_running_copy(path, "", 200));
    // The request did arrive, so the false above comes from the missing answer. get() can return
    // because the asking side closes its end when it gives up.
    EXPECT_EQ(served.get(), "raise");
    ::close(fd);
    // Closing a listener does not remove its socket file. The path still names a socket of the
    // user's own, but connecting to it is refused.
    EXPECT_FALSE(session::ask_running_copy(path, "", 200)) << "a socket nobody listens on";
}

TEST(InstanceRequest, CarriesAPlainTokenAndNothingElse)
{
    // A token with a space, a newline or a byte outside ASCII is dropped whole and the bare
    // request is sent. Sent as it is, "line\nbreak" would end the request after "line" and leave
    // "break" behind as a line of its own.
    const struct {
        const char* token;
        const char* request;
    } sent[] = {
        {"", "raise\n"},
        {"abc_DEF-123.x", "raise abc_DEF-123.x\n"},
        {"two words", "raise\n"},
        {"line\nbreak", "raise\n"},
        {"caf\xc3\xa9", "raise\n"},
    };
    for (const auto& r : sent)
        EXPECT_EQ(session::forward_request(r.token), r.request) << r.token;

    // An empty token is a valid result and differs from no result: "raise\n" is a request without
    // a token, while the lines below are no request at all.
    EXPECT_EQ(session::token_of_request("raise\n"), std::string());
    EXPECT_EQ(session::token_of_request("raise abc\n"), std::string("abc"));
    // Most of these miss the form by a single detail: no newline, a space with no token after it,
    // two words, a longer word that begins with "raise", a tab in place of the space.
    for (const char* bad : {"", "raise", "raise \n", "raise a b\n", "lower\n", "raisex\n", "raise\tabc\n"})
        EXPECT_FALSE(session::token_of_request(bad)) << bad;
}

TEST(InstanceRequest, TheProtocolTellsRaiseFromSyncNow)
{
    using t_kind = session::t_instance_request::t_kind;
    const auto raise = session::parse_request("raise tok\n");
    ASSERT_TRUE(raise);
    EXPECT_EQ(raise->kind, t_kind::raise);
    EXPECT_EQ(raise->token, "tok");
    const auto sync = session::parse_request(session::sync_now_request);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->kind, t_kind::sync_now);
    // The word is matched in lower case only and takes nothing after it.
    for (const char* bad : {"sync", "sync now\n", "sync tok\n", "SYNC\n", "\n"})
        EXPECT_FALSE(session::parse_request(bad)) << bad;
}

// The import request carries one absolute path, the rest of the line; a
// path that cannot be one line of it is never sent, nor taken.
TEST(InstanceRequest, AnImportCarriesOneAbsolutePath)
{
    using t_kind = session::t_instance_request::t_kind;
    // Unlike a token, a path may hold spaces and even the protocol's own words. Everything from
    // the first space to the newline belongs to it, so "/home/a b/raise tok.ics" must come back
    // whole.
    for (const std::string path : {"/tmp/party.ics", "/home/a b/raise tok.ics", "/x/import /y.ics"}) {
        const auto request = session::import_request(path);
        ASSERT_TRUE(request) << path;
        const auto parsed = session::parse_request(*request);
        ASSERT_TRUE(parsed) << path;
        EXPECT_EQ(parsed->kind, t_kind::import_file);
        EXPECT_EQ(parsed->path, path);
    }
    // Refused are an empty path, relative ones, control characters and excessive length. The
    // newline in "/tmp/a\nraise\n.ics" would otherwise end the import early and put a "raise" line
    // after it.
    for (const std::string& path : std::vector<std::string>{"", "party.ics", "./party.ics", "/tmp/a\nraise\n.ics", "/tmp/a\tb.ics",
                                   "/" + std::string(5000, 'a') + ".ics"})
        EXPECT_FALSE(session::import_request(path)) << path;
    // The reading side checks the path again by itself and does not rely on the line having been
    // made by import_request.
    for (const char* bad : {"import party.ics\n", "import \n", "import /a\tb.ics\n", "import /a.ics", "IMPORT /a.ics\n"})
        EXPECT_FALSE(session::parse_request(bad)) << bad;
}

TEST_F(InstanceSocket, TheCommandAsksTheRunningCopyToSyncNow)
{
    const std::string path = *session::instance_socket_path(prog(), run().c_str());
    const int fd = listen_at(path);
    auto served = serve_once(fd, true);
    // send_request takes a finished line, newline included, where ask_running_copy builds its line
    // from the token.
    EXPECT_TRUE(session::send_request(path, session::sync_now_request, 5000));
    EXPECT_EQ(served.get(), "sync");
    ::close(fd);
}

TEST(SyncTexts, SinceWhenTheMachinesDoNotAgree)
{
    const platform::t_date_time today = platform::encode_date(2027, 3, 23);
    // A date-time counts in days, so the time is a fraction of one: 19:42 is 1182 minutes of 1440,
    // about 0.82. The 24.0 matters, since whole-number division would give 0 and so midnight.
    const platform::t_date_time at_19_42 = today + (19 * 60 + 42) / (24.0 * 60);
    EXPECT_EQ(session::not_synced_text(std::nullopt, today), "not synced yet");
    // The text names only as much as is needed to tell the moment. 0.01 of a day is some 14
    // minutes, still the same day, so the time is enough; one day later the date is added, and 400
    // days later, in 2028, the year as well.
    EXPECT_EQ(session::not_synced_text(at_19_42, at_19_42 + 0.01), "not synced since 19:42");
    EXPECT_EQ(session::not_synced_text(at_19_42, at_19_42 + 1), "not synced since 23 Mar 19:42");
    EXPECT_EQ(session::not_synced_text(at_19_42, at_19_42 + 400), "not synced since 23 Mar 2027 19:42");
}

}  // namespace

namespace {

// The command's add as the window reads it: any text, whole, in one line of
// plain words; lines of another form are no add request.
TEST(AddRequest, CarriesKeyRuleAndAnyTextInOneLine)
{
    // The rows cover a full key, keys with fields of -1, an empty rule, and texts with a newline,
    // quotes, control characters and bytes that are not valid UTF-8. "%%41" must come back as
    // those four characters, so the percent sign itself has to be encoded too.
    const std::vector<session::t_add_request> sent = {
        {{2027, 3, 23, 10, 15}, "", "Dentist"},
        {{2027, 3, -1, -1, -1}, "FREQ=MONTHLY;COUNT=12", "Rent, 100% \"paid\"; then\tmore"},
        {{2027, 1, 11, 9, -1}, "FREQ=WEEKLY;UNTIL=20270630T235959;BYDAY=MO,TH", "Caf\xc3\xa9 add raise sync \n ok"},
        {{2027, 1, 11, -1, -1}, "FREQ=DAILY", std::string("%%41 \x01\x7f\xff", 8)},
    };
    for (const session::t_add_request& r : sent) {
        const std::string line = session::add_request_line(r);
        // The first newline found must be the last character, so a newline inside the text cannot
        // split the request.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        const auto parsed = session::parse_request(line);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->kind, session::t_instance_request::t_kind::add);
        // parse_request tells only the kind here; the fields are read from the same whole line by
        // add_of_request.
        const auto back = session::add_of_request(line);
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(back->key, r.key);
        EXPECT_EQ(back->rule, r.rule);
        EXPECT_EQ(back->text, r.text);
    }
    // In turn: no newline at the end, a key of four fields, a bare space in the text, an escape
    // cut short, an escape that is not hexadecimal, a stray letter after the key, and no key.
    for (const char* bad : {"add 2027,3,23,10,15 - Dentist", "add 2027,3,23,10 - Dentist\n",
                            "add 2027,3,23,10,15 - Den tist\n", "add 2027,3,23,10,15 - %4\n",
                            "add 2027,3,23,10,15 - %zz\n", "add 2027,3,23,10,15x - a\n", "add  - a\n"})
        EXPECT_FALSE(session::add_of_request(bad)) << bad;
    // Well formed but for its length: the text alone reaches the limit, so the whole line goes
    // past it.
    EXPECT_FALSE(session::add_of_request("add 2027,3,23,10,15 - " + std::string(session::longest_add_request, 'a') +
                                         "\n"));
}

TEST(AddRequest, TheAnswerSaysAddedOrWhyNot)
{
    EXPECT_TRUE(session::answer_of_reply(std::string(session::forward_reply)).added);
    // The refusal is written by one function and read by the other; the colon and the percent sign
    // in the reason must come through unchanged.
    const session::t_add_answer refused =
        session::answer_of_reply(session::refused_reply("the block has begun: 100% sure"));
    // A refusal is still an answer. Only a missing or incomplete reply leaves answered false, so
    // the caller can tell "no" from silence.
    EXPECT_TRUE(refused.answered);
    EXPECT_FALSE(refused.added);
    EXPECT_EQ(refused.reason, "the block has begun: 100% sure");
    EXPECT_FALSE(session::answer_of_reply(std::nullopt).answered);
    EXPECT_FALSE(session::answer_of_reply(std::string("ok")).answered) << "a line cut short";
}

}  // namespace
