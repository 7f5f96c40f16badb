#pragma once
// The running copy's side of a second start: it listens on the folder's
// instance socket and, asked, brings its window forward or syncs now.
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QWidget;

namespace app {

class t_instance_listener {
public:
    using t_request = std::function<void(const std::string& token)>;
    using t_sync_request = std::function<void()>;

    t_instance_listener();
    ~t_instance_listener();

    // Listens at socket_path (owner-only). A socket of this user's already
    // there is a dead copy's and is replaced; anything else there is left
    // alone and nothing listens. Call only while holding the folder's lock.
    bool listen(const std::string& socket_path, t_request on_request, t_sync_request on_sync = {});

private:
    std::unique_ptr<QLocalServer> server_;
    t_request on_request_;
    t_sync_request on_sync_;
};

// Shows the window (restored if it was minimised), raises it and asks the
// desktop to activate it; on Wayland the activation token handed over from
// the second copy is what lets the desktop allow that. An open dialog of the
// window's comes forward with it.
void bring_forward(QWidget& window, const std::string& token);

}  // namespace app
