#pragma once
// The local socket by which a second start on a program folder asks the copy
// already running there to bring its window forward, and the companion
// command asks it to sync now. It lives in the user's
// runtime folder, named for the program folder, and is used only when it is
// a socket of this user's in a folder nobody else can enter.
#include <cstddef>
#include <optional>
#include <string>

namespace session {

// How long a second copy waits for the running one to answer.
inline constexpr int forward_timeout_ms = 1000;

// $XDG_RUNTIME_DIR/quillmere-<hash of the folder's real path>.socket, or none
// when runtime_dir is unset or empty, is no folder of this user's, is open to
// others, or the name would not fit a socket address.
std::optional<std::string> instance_socket_path(const std::string& folder, const char* runtime_dir);

// Whether path is a socket that this user owns (not followed if a link).
bool is_own_socket(const std::string& path);

// The requests are single lines of plain words, a verb first, and every one
// is answered "ok\n" once it is taken: "raise [TOKEN]" brings the window
// forward, "sync" syncs now; "add ..." (session/add_request.h) adds a message
// or a repeating message and is answered once it is done, "ok\n" or
// "refused REASON\n"; "import PATH" asks whether to import the .ics file at
// the absolute PATH (the rest of the line). A verb the running copy does not know is no
// request of a copy of the same build, and the connection is closed.
//
// The request a second copy sends, carrying the activation token the desktop
// gave it (a token that is not one plain word is left out), and what the
// running copy reads from it: the token, empty for none; none for no request.
std::string forward_request(const std::string& token);
std::optional<std::string> token_of_request(const std::string& request);
inline constexpr const char* forward_reply = "ok\n";
inline constexpr const char* sync_now_request = "sync\n";

// The word an add request begins with, its blank included.
inline constexpr const char* add_request_word = "add ";

// The import request for an absolute path; none for a path that cannot be
// one line of the protocol (relative, a control character, too long).
std::optional<std::string> import_request(const std::string& path);
// The longest import request: PATH_MAX and the verb.
inline constexpr size_t longest_import_request = 4096 + 8;

struct t_instance_request {
    enum class t_kind { raise, sync_now, add, import_file } kind = t_kind::raise;
    std::string token;  // raise's activation token, empty for none; add's whole line
    std::string path;   // import's file
};
// Any request of the protocol; none for a line that is none.
std::optional<t_instance_request> parse_request(const std::string& request);

// Asks the copy listening at socket_path to come forward and waits for its
// answer at most timeout_ms: true when it answered. A socket that is not this
// user's is not used.
bool ask_running_copy(const std::string& socket_path, const std::string& token, int timeout_ms);
// The same exchange for any request line.
bool send_request(const std::string& socket_path, const std::string& request, int timeout_ms);
// Sends the request line and gives the answer up to its line end (at most
// longest_reply bytes); none when the copy did not answer in time.
std::optional<std::string> exchange(const std::string& socket_path, const std::string& request, int timeout_ms,
                                    size_t longest_reply);

}  // namespace session
