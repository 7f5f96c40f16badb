#pragma once
// Why a run of vdirsyncer failed, found by asking the server ourselves:
// vdirsyncer's exit status says only that it failed, and its text is no
// language to read (a port or a date holds "401" as well as a refusal). The
// probe runs the password command under its leash, sends one PROPFIND for
// the calendar with the account's name and password on a socket of its own
// (an answer without end is counted in small pieces, never held), and tells in words what
// it met: a password command that fails or hangs, a server that cannot be
// reached, that does not answer, whose answer does not end, or that answers
// with a refusal or another error. The password stays in memory.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>

#include "sync/child_leash.h"
#include "sync/sync_paths.h"

class QProcess;
class QTcpSocket;
class QTimer;

namespace caldav_sync {

// The account vdirsyncer's configuration names.
struct t_account {
    std::string url, user;
    std::vector<std::string> password_command;  // the user's words, without the wrapper this program adds
};
// Nothing when the configuration is not one this program wrote. Only the
// messages' own server storage is read: the account's other calendars have
// storages of their own after it.
std::optional<t_account> read_account(const std::string& config);

// The JSON strings of a value as vdirsyncer_config writes them: one string or a list of them.
std::vector<std::string> json_strings(const std::string& value);

struct t_probe_limits {
    t_leash password = password_leash;
    int answer_ms = 20'000;                 // for the server's whole answer
    long long most_bytes = 4 * 1024 * 1024;  // an answer to one PROPFIND is far smaller
};

// Runs the password command; nothing when it printed its password, else why not.
std::optional<std::string> password_failure(const t_run_end& end, const t_leash& leash);

// The probe, asynchronous: done is called in the event loop with what was
// found, nothing when the server answered as a calendar does.
class t_server_probe : public QObject {
public:
    using t_done = std::function<void(std::optional<std::string>)>;
    t_server_probe(QObject* parent, t_account account, t_probe_limits limits, t_done done);
    ~t_server_probe() override;
    void start();

private:
    void password_ended();
    void ask(const QByteArray& password);
    void send_request();
    void take_answer(bool closed = false);
    bool read_head(qsizetype end_of_head);
    void end(std::optional<std::string> found);

    t_account account_;
    t_probe_limits limits_;
    t_done done_;
    QProcess* password_ = nullptr;
    QTcpSocket* socket_ = nullptr;
    QTimer* limit_ = nullptr;
    QByteArray output_;   // the password command's
    QByteArray request_;
    QByteArray head_;     // the answer's status line and headers, as they come
    QByteArray tail_;     // the body's last bytes, for the end of a chunked one
    int status_ = 0;      // 0 until the head is read
    long long length_ = -1;
    bool chunked_ = false;
    long long received_ = 0;  // of the body
    bool ended_ = false;
};

// The probe for the folder's configuration, waiting for it (the command's way).
std::optional<std::string> probe_server(const t_sync_paths& paths, const t_probe_limits& limits = {});

}  // namespace caldav_sync
