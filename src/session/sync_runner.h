#pragma once
// The window's sync: when a sync is set up for the program folder, vdirsyncer
// runs as a child process once after the window is shown, a few seconds
// after each change the user makes and every five minutes, never blocking
// the window. The merge (which expands the server's recurring events) runs
// on a thread of its own on the messages as they were when it began; what
// came in goes through the message list and the normal save. vdirsyncer runs on its leash (memory,
// a minute without output, a total time); a failure is told once, as a
// notice, in the words the probe of the server finds, and the window shows a
// mark while the two sides do not agree. What vdirsyncer asks for (discovery
// after a changed configuration or password, the forced deletion of an
// emptied side this machine emptied or the server's calendar) it does itself.
// After the messages, the account's other calendars are brought into their
// copies by a run of their read-only pairs on the same leash; their failure
// is told once and leaves the messages' sync as it ended.
#include <functional>
#include <memory>
#include <optional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <QByteArray>

#include "sync/child_leash.h"
#include "sync/merge.h"
#include "sync/series_sync.h"
#include "sync/server_probe.h"

class QProcess;
class QTimer;

namespace session { class t_message_session; }

namespace session {

inline constexpr int sync_after_change_ms = 8'000;
inline constexpr int sync_interval_ms = 5 * 60 * 1000;

class t_sync_runner : public QObject {
public:
    struct t_hooks {
        std::function<const messages::t_mess_list*()> list;
        // Applies incoming changes and saves them; true when they are saved.
        std::function<bool(const std::vector<caldav_sync::t_change>&)> apply;
        std::function<void(const std::string&)> notice;
        // Whether the last sync agreed with the server changed.
        std::function<void()> state_changed;
        // The repeating messages (nothing while their file is unreadable:
        // then they take no part in the sync), and the taking in of the
        // server's changes to them; a failure raises its error.
        std::function<const series::t_series_book*()> series;
        std::function<void(const std::vector<caldav_sync::t_series_change>&)> apply_series;
    };
    t_sync_runner(QObject* parent, std::string program_folder, t_hooks hooks);
    ~t_sync_runner() override;

    void start();         // the window is shown
    void user_changed();  // the user entered or deleted a message
    void sync_now();      // an occasion to sync, as each timer gives one
    void stop();          // the window ends: a running vdirsyncer is stopped
    bool running() const { return running_; }
    bool configured() const { return paths_.configured(); }
    // False from a failed sync until one succeeds (from the start when the
    // last sync before it failed).
    bool in_step() const { return in_step_; }
    std::optional<platform::t_date_time> last_success() const { return last_success_; }
    // Other limits than the usual, for tests; before the first run.
    void set_leash(const caldav_sync::t_leash& leash, const caldav_sync::t_probe_limits& probe);
    void set_recurrence_budget(int ms) { recurrence_budget_ms_ = ms; }

private:
    void run_now();
    void start_vdirsyncer(const std::string& verb = "sync");
    void stop_on_leash(caldav_sync::t_run_end::t_how how);
    void vdirsyncer_ended(const caldav_sync::t_run_end& end);
    void probe_then_fail(const caldav_sync::t_run_end& end);
    void finish_waiting();
    void merged_out();
    void merge_in();
    void planned_in();
    void finish();
    void brought(const caldav_sync::t_run_end& end);
    void done();
    void fail(const std::string& why);
    void note(bool ok, const std::string& result);

    caldav_sync::t_sync_paths paths_;
    t_hooks hooks_;
    QProcess* process_ = nullptr;
    QTimer* soon_ = nullptr;
    QTimer* every_ = nullptr;
    QTimer* limit_ = nullptr;
    QTimer* quiet_ = nullptr;
    caldav_sync::t_server_probe* probe_ = nullptr;
    caldav_sync::t_leash leash_ = caldav_sync::vdirsyncer_leash;
    caldav_sync::t_probe_limits probe_limits_;
    // The merge of the sync that runs: its reader, messages and results,
    // shared with the thread that does it.
    struct t_merge;
    std::shared_ptr<t_merge> merge_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the runner
    int recurrence_budget_ms_;
    QByteArray output_;
    std::optional<caldav_sync::t_run_end::t_how> stopped_how_;  // a limit of the leash ended the run
    bool running_ = false;
    bool again_ = false;          // a reason to sync came while one ran
    bool pushing_ = false;        // the second run that sends what the merge in withdrew
    bool failure_told_ = false;   // told once until a sync succeeds again
    bool stopped_ = false;
    bool discovering_ = false;    // vdirsyncer asked for discovery: it runs, then the sync again
    bool discovered_ = false;     // once a sync at most
    bool forced_ = false;         // the forced deletion of an emptied server calendar, once a sync at most
    bool in_step_ = true;
    // The run of the account's other calendars after the messages' sync.
    std::vector<std::string> bring_pairs_;
    bool bringing_ = false;
    bool bring_discovered_ = false;
    bool bring_failure_told_ = false;
    std::optional<platform::t_date_time> last_success_;
};

// The window's way of taking in what a sync brought: each change as an
// entry or deletion of the list, logged as one, then saved at once.
bool apply_sync_changes(session::t_message_session& session, const std::string& log_path,
                        const std::vector<caldav_sync::t_change>& changes);

}  // namespace session
