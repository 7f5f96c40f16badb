#pragma once
// Notifications through the freedesktop notification service on the session
// bus (org.freedesktop.Notifications), with the program's icon and a "Show"
// action. Without a session bus or a service, notify says why.
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

#include "session/notifier.h"

namespace app {

class t_dbus_notifier : public QObject, public session::t_notifier {
    Q_OBJECT
public:
    t_dbus_notifier();

    std::optional<uint32_t> notify(const std::string& title, const std::string& body, std::string& why) override;

private slots:
    void action_invoked(uint id, const QString& action_key);

private:
    // Whether the service reads the body as markup, asked once it answers.
    bool body_is_markup();

    bool listening_ = false;
    std::optional<bool> markup_;
};

// The notifier of the session bus, or what the maker set for tests gives.
std::unique_ptr<session::t_notifier> make_notifier();
void set_notifier_maker(std::function<std::unique_ptr<session::t_notifier>()> maker);

}  // namespace app
