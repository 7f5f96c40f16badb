#pragma once
// Notifications through the freedesktop notification service on the session
// bus (org.freedesktop.Notifications), with the program's icon and a "Show"
// action. Without a session bus or a service, notify says why. Every call
// is asynchronous: the window never waits for the service.
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <vector>

#include "session/notifier.h"

namespace app {

class t_dbus_notifier : public QObject, public session::t_notifier {
    Q_OBJECT
public:
    t_dbus_notifier();

    void notify(const std::string& title, const std::string& body, t_done done) override;

private slots:
    void action_invoked(uint id, const QString& action_key);

private:
    struct t_request {
        std::string title, body;
        t_done done;
    };
    void ask_capabilities();
    void send_waiting();
    void fail_waiting(const session::t_notify_answer& answer);
    void send(t_request& request);

    bool listening_ = false;
    bool asking_capabilities_ = false;
    // Whether the service reads the body as markup, once it has said.
    std::optional<bool> markup_;
    std::vector<t_request> waiting_;  // for the service's capabilities
};

// The notifier of the session bus, or what the maker set for tests gives.
std::unique_ptr<session::t_notifier> make_notifier();
void set_notifier_maker(std::function<std::unique_ptr<session::t_notifier>()> maker);

}  // namespace app
