#pragma once
// What the reminders need of the desktop: a notification with a title, a
// body and a "Show" action. The program uses the session bus's notification
// service; window tests give the window a fake through set_notifier_maker.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace app {

class t_notifier {
public:
    virtual ~t_notifier() = default;

    // Shows a notification; gives the id the desktop gave it, or nothing
    // when no service took it, with the reason in why.
    virtual std::optional<uint32_t> notify(const std::string& title, const std::string& body, std::string& why) = 0;

    // Called with the id of a notification whose "Show" the user chose.
    std::function<void(uint32_t id)> on_show;
};

// The notifier of the session bus, or what the maker set for tests gives.
std::unique_ptr<t_notifier> make_notifier();
void set_notifier_maker(std::function<std::unique_ptr<t_notifier>()> maker);

}  // namespace app
