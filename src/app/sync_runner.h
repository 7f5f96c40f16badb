#pragma once
// The window's sync: when a sync is set up for the program folder, vdirsyncer
// runs as a child process once after the window is shown, a few seconds
// after each change the user makes and every five minutes, never blocking
// the window. The merge runs between events; what came in goes through the
// message list and the normal save. A failure is told once, as a notice, and
// the window shows a mark while the two sides do not agree.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "sync/merge.h"

class QProcess;
class QTimer;

namespace session { class t_message_session; }

namespace app {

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

private:
    void run_now();
    void start_vdirsyncer(const std::string& verb = "sync");
    void vdirsyncer_ended(bool ok, const std::string& output);
    void merge_in();
    void finish();
    void fail(const std::string& why);
    void note(bool ok, const std::string& result);

    caldav_sync::t_sync_paths paths_;
    t_hooks hooks_;
    QProcess* process_ = nullptr;
    QTimer* soon_ = nullptr;
    QTimer* every_ = nullptr;
    QTimer* limit_ = nullptr;
    bool running_ = false;
    bool again_ = false;          // a reason to sync came while one ran
    bool pushing_ = false;        // the second run that sends what the merge in withdrew
    bool discovering_ = false;    // vdirsyncer asked for discovery: it runs, then the sync again
    bool discovered_ = false;     // once a sync at most
    bool forced_ = false;         // the forced deletion of an emptied server calendar, once a sync at most
    bool failure_told_ = false;   // told once until a sync succeeds again
    bool stopped_ = false;
    bool timed_out_ = false;
    bool in_step_ = true;
    std::optional<platform::t_date_time> last_success_;
    caldav_sync::t_summary sent_;  // the merge out's, for the record of the sync
};

// The window's way of taking in what a sync brought: each change as an
// entry or deletion of the list, logged as one, then saved at once.
bool apply_sync_changes(session::t_message_session& session, const std::string& log_path,
                        const std::vector<caldav_sync::t_change>& changes);

}  // namespace app
