/*
 * Names the instance socket, forms and parses the one-line requests sent over it, and carries out
 * the sender's side of an exchange. A sender takes the path from instance_socket_path and a line
 * from forward_request or import_request, and passes both to send_request or exchange; the
 * receiver turns the line back with parse_request. Forming and parsing share their verbs and
 * checks, so the two have to change together.
 */
#include "session/instance_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>

namespace session {

namespace {

constexpr const char* request_word = "raise";

// The folder as the kernel resolves it, so that two names of one folder
// (a link, a trailing "/", "..") give one socket.
std::string real_folder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path path = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    auto real = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    // If the folder cannot be resolved, its name is only tidied as text, which leaves links
    // unfollowed.
    return error ? path.lexically_normal().string() : real.string();
}

bool plain_word(const std::string& text)
{
    // Allows the bytes 0x21 to 0x7e, so no blank, control character or non-ASCII byte. Empty text
    // passes, which is why the callers test for that themselves.
    for (unsigned char c : text)
        if (c <= ' ' || c >= 0x7f)
            return false;
    return true;
}

// Closes the descriptor however the exchange ends.
struct t_fd {
    // Holds -1 after a failed ::socket, which the destructor leaves alone. A copy of this struct
    // would close the descriptor a second time.
    int fd;
    ~t_fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

int ms_left(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never below zero, because poll takes a negative timeout as a wait without end.
    return left.count() > 0 ? int(left.count()) : 0;
}

bool wait_for(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // The time left is worked out anew in each round, so a wait interrupted by a signal does
        // not start over with the full time.
        const int rc = ::poll(&p, 1, ms_left(deadline));
        // poll also wakes for an error or a hang-up; without the event asked for, that counts as a
        // failure.
        if (rc > 0)
            return (p.revents & events) != 0;
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

}  // namespace

std::optional<std::string> instance_socket_path(const std::string& folder, const char* runtime_dir)
{
    if (!runtime_dir || !*runtime_dir)
        return std::nullopt;
    struct stat st {};
    // No permission bit may be set for group or others: mode 0700 passes, 0750 does not.
    if (::stat(runtime_dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(real_folder(folder)), QCryptographicHash::Sha256);
    std::string path = std::string(runtime_dir);
    if (path.back() != '/')
        path += '/';
    // 32 hex digits are the first 16 bytes of the digest. The name is thus 10 + 32 + 7 = 49
    // characters, whatever the length of the folder's path.
    path += "quillmere-" + digest.toHex().left(32).toStdString() + ".socket";
    // With ">=" there is room for the closing null: where sun_path has 108 bytes, as on Linux, the
    // path may have 107 characters.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return std::nullopt;
    return path;
}

bool is_own_socket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

std::string forward_request(const std::string& token)
{
    std::string request = request_word;
    if (!token.empty() && plain_word(token))
        request += " " + token;
    return request + "\n";
}

// An empty token and none differ: "raise\n" gives an empty one and "raise abc\n" gives "abc",
// while "raise \n" and "raise a b\n" are no requests.
std::optional<std::string> token_of_request(const std::string& request)
{
    const std::string word = request_word;
    if (request.empty() || request.back() != '\n')
        return std::nullopt;
    const std::string line = request.substr(0, request.size() - 1);
    if (line == word)
        return std::string();
    if (line.rfind(word + " ", 0) != 0)
        return std::nullopt;
    std::string token = line.substr(word.size() + 1);
    if (token.empty() || !plain_word(token))
        return std::nullopt;
    return token;
}

namespace {

// With its blank this is 7 bytes; a path of 4096 and the line end bring the longest line to the
// 4104 of longest_import_request, so these limits go together.
constexpr const char* import_word = "import ";
// A path the listener reads in one line (PATH_MAX and the verb).
constexpr size_t longest_import_path = 4096;

bool importable_path(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > longest_import_path)
        return false;
    // Blanks and UTF-8 names are allowed, but a line end inside the path would cut the request in
    // two. Without the cast, bytes from 0x80 up would be negative where char is signed and be
    // refused as control characters.
    return std::none_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

std::optional<std::string> import_request(const std::string& path)
{
    if (!importable_path(path))
        return std::nullopt;
    return import_word + path + "\n";
}

std::optional<t_instance_request> parse_request(const std::string& request)
{
    if (request == sync_now_request)
        return t_instance_request{t_instance_request::t_kind::sync_now, {}, {}};
    // back() is defined here, since a match on the verb means that the request is not empty.
    if (request.rfind(add_request_word, 0) == 0 && request.back() == '\n')
        return t_instance_request{t_instance_request::t_kind::add, request, {}};
    const std::string word = import_word;
    if (request.size() > word.size() && request.back() == '\n' && request.compare(0, word.size(), word) == 0) {
        // Takes off the verb and the line end: "import /a.ics\n" has 14 bytes, and 14 - 7 - 1
        // leaves the 6 of "/a.ics". The path is checked again because the line comes from another
        // process.
        const std::string path = request.substr(word.size(), request.size() - word.size() - 1);
        if (!importable_path(path))
            return std::nullopt;
        return t_instance_request{t_instance_request::t_kind::import_file, {}, path};
    }
    if (const auto token = token_of_request(request))
        return t_instance_request{t_instance_request::t_kind::raise, *token, {}};
    return std::nullopt;
}

bool ask_running_copy(const std::string& socket_path, const std::string& token, int timeout_ms)
{
    return send_request(socket_path, forward_request(token), timeout_ms);
}

bool send_request(const std::string& socket_path, const std::string& request, int timeout_ms)
{
    const std::string expected = forward_reply;
    // Reads no more than the expected three bytes, so an answer starting with "refused" stops at
    // "ref" and compares unequal.
    const std::optional<std::string> reply = exchange(socket_path, request, timeout_ms, expected.size());
    return reply && reply->compare(0, expected.size(), expected) == 0;
}

std::optional<std::string> exchange(const std::string& socket_path, const std::string& request, int timeout_ms,
                                    size_t longest_reply)
{
    if (!is_own_socket(socket_path))
        return std::nullopt;
    // One deadline covers sending and receiving together. The socket does not block, so only the
    // polls wait, and they end by then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    t_fd s{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (s.fd < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies the closing null too, so socket_path has to be shorter than sun_path, as the paths
    // from instance_socket_path are.
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    // A copy that stopped listening refuses at once; one whose queue is full
    // is as good as silent.
    if (::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
        return std::nullopt;
    size_t sent = 0;
    while (sent < request.size()) {
        if (!wait_for(s.fd, POLLOUT, deadline))
            return std::nullopt;
        // MSG_NOSIGNAL turns a closed peer into an error here; otherwise SIGPIPE would by default
        // end the process. A partial send goes on from the bytes already sent.
        const ssize_t n = ::send(s.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return std::nullopt;
        if (n > 0)
            sent += size_t(n);
    }
    std::string reply;
    while (reply.size() < longest_reply && (reply.empty() || reply.back() != '\n')) {
        if (!wait_for(s.fd, POLLIN, deadline))
            return std::nullopt;
        char buffer[256];
        // Asks for no more than is still allowed, so reply cannot outgrow longest_reply.
        const size_t want = std::min(sizeof buffer, longest_reply - reply.size());
        const ssize_t n = ::recv(s.fd, buffer, want, 0);
        // The peer closed before the reply was complete; what came so far is discarded.
        if (n == 0)
            return std::nullopt;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return std::nullopt;
        }
        reply.append(buffer, size_t(n));
    }
    return reply;
}

}  // namespace session
