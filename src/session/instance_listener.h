#pragma once
// The running copy's side of a second start: it listens on the folder's
// instance socket and, asked, hands the request's token on (raise), asks
// for a sync now (sync), has a message added and answers how that went
// (add), or hands an .ics file's path on (import). Any process of
// the user's may connect, so a peer is held to a short time and a few peers
// at once: a flood of idle connections waits in the kernel's queue or is
// refused there, and never takes the descriptors the program needs. (An
// accept that fails for want of descriptors would close the server and
// remove its socket; later starts would find no running copy.)
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace session {

class t_instance_listener {
public:
    using t_request = std::function<void(const std::string& token)>;
    using t_sync_request = std::function<void()>;
    using t_import_request = std::function<void(const std::string& path)>;
    // Takes an add request's line and gives the answer to send.
    using t_add_request = std::function<std::string(const std::string& line)>;
    struct t_limits {
        int peers = 16;         // connections served at once
        int pending = 8;        // accepted, not yet served
        int backlog = 16;       // the kernel's queue of connections not yet accepted
        int read_ms = 2'000;    // a peer that has not sent its request by then is dropped
    };

    explicit t_instance_listener(t_limits limits);
    t_instance_listener() : t_instance_listener(t_limits{}) {}
    ~t_instance_listener();
    t_instance_listener(const t_instance_listener&) = delete;
    t_instance_listener& operator=(const t_instance_listener&) = delete;

    // Listens at socket_path (owner-only). A socket of this user's already
    // there is a dead copy's and is replaced; anything else there is left
    // alone and nothing listens. Call only while holding the folder's lock:
    // the socket is this copy's until it ends, and removed only then.
    bool listen(const std::string& socket_path, t_request on_request, t_sync_request on_sync = {},
                t_add_request on_add = {}, t_import_request on_import = {});
    bool listening() const;
    int peers() const { return peers_; }

private:
    void take_pending();
    void serve(QLocalSocket* peer);

    t_limits limits_;
    std::unique_ptr<QLocalServer> server_;
    t_request on_request_;
    t_sync_request on_sync_;
    t_import_request on_import_;
    t_add_request on_add_;
    int peers_ = 0;
};

}  // namespace session
