#pragma once
// What the reminders need of the desktop: a notification with a title, a
// body and a "Show" action. The window gives the session bus's notification
// service (app/dbus_notifier.h); window tests give it a fake.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace session {

class t_notifier {
public:
    virtual ~t_notifier() = default;

    // Shows a notification; gives the id the desktop gave it, or nothing
    // when no service took it, with the reason in why.
    virtual std::optional<uint32_t> notify(const std::string& title, const std::string& body, std::string& why) = 0;

    // Called with the id of a notification whose "Show" the user chose.
    std::function<void(uint32_t id)> on_show;
};

}  // namespace session
