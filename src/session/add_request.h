#pragma once
// The request by which the companion command has the running window add a
// message, or a repeating message, while the window keeps the folder's files:
//
//   add YYYY,MM,DD,HH,QQ RULE TEXT
//
// the block's key fields as the message file has them (-1 unset), RULE the
// series' RRULE as its file writes it or "-" for a plain message, and TEXT
// percent-encoded (every byte but A-Z, a-z, 0-9 and "-_.~" as %XX), so that
// the request stays one line of plain words whatever the text holds. The
// window answers once it is done: "ok" or "refused REASON", REASON encoded so.
#include <optional>
#include <string>

#include "calendar/block_key.h"

namespace session {

// The longest add request a window reads: the listener drops a peer whose
// line runs on past it.
inline constexpr size_t longest_add_request = 64 * 1024;
// How long the command waits for the window's answer.
inline constexpr int add_timeout_ms = 10'000;

struct t_add_request {
    calendar::t_block_key key;
    std::string rule;  // empty for a plain message
    std::string text;
};

std::string add_request_line(const t_add_request& request);
// Nothing for a line that is no add request of this form.
std::optional<t_add_request> add_of_request(const std::string& line);

std::string refused_reply(const std::string& reason);

struct t_add_answer {
    bool answered = false;  // a window answered in time
    bool added = false;
    std::string reason;     // why it refused
};
t_add_answer answer_of_reply(const std::optional<std::string>& reply);

// Sends the request to the window listening at socket_path.
t_add_answer ask_window_to_add(const std::string& socket_path, const t_add_request& request);

}  // namespace session
