#pragma once
// What the reminders need of the desktop: a notification with a title, a
// body and a "Show" action. The program uses the session bus's notification
// service; window tests give the window a fake through app::set_notifier_maker.
// A notification is asked for without waiting: the answer comes later, in
// the event loop, so that a service that never answers holds nothing up.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace session {

// The desktop's answer to one notification.
struct t_notify_answer {
    std::optional<uint32_t> id;  // the id the desktop gave it; nothing when no service took it
    std::string why;             // the reason, when none did
    bool no_answer = false;      // a service is there but did not answer in time
};

class t_notifier {
public:
    using t_done = std::function<void(const t_notify_answer&)>;
    virtual ~t_notifier() = default;

    // Asks for a notification and returns at once; done is called with the
    // answer (perhaps before notify returns), unless the notifier goes first.
    virtual void notify(const std::string& title, const std::string& body, t_done done) = 0;

    // Called with the id of a notification whose "Show" the user chose.
    std::function<void(uint32_t id)> on_show;
};

}  // namespace session
