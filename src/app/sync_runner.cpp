/*
 * Drives one sync at a time as a chain of child process runs and merges, each step started by the
 * end of the one before. run_now merges the list out and starts vdirsyncer; vdirsyncer_ended then
 * decides between a recovery run, a failure, the merge in and the finish. When the merge in leaves
 * something to send, one more run pushes it. running_ is set for the whole chain, and a request
 * that comes meanwhile only sets again_. Results go to the window through the hooks.
 */
#include "app/sync_runner.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>

#include "session/message_session.h"
#include "messages/activity_log.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "sync/sync_record.h"
#include "sync/sync_summary.h"
#include "sync/vdirsyncer_setup.h"

namespace app {

namespace {

constexpr int first_sync_delay_ms = 500;
constexpr const char* failed_prefix = "Sync failed: ";
constexpr const char* retry_suffix = " (tried again later; nothing is lost)";

}  // namespace

t_sync_runner::t_sync_runner(QObject* parent, std::string program_folder, t_hooks hooks)
    : QObject(parent), paths_{std::move(program_folder)}, hooks_(std::move(hooks))
{
    if (paths_.configured()) {
        const caldav_sync::t_sync_record last = caldav_sync::read_sync_record(paths_);
        // A folder that has not synced yet counts as in step, so that no failure is shown before
        // the first try.
        in_step_ = !last.last_run || last.ok;
        last_success_ = last.last_success;
    }
    soon_ = new QTimer(this);
    soon_->setSingleShot(true);
    connect(soon_, &QTimer::timeout, this, [this] { run_now(); });
    every_ = new QTimer(this);
    connect(every_, &QTimer::timeout, this, [this] { run_now(); });
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, [this] {
        // Set before the kill, so that the finished handler knows the time limit ended the run: it
        // then tries no recovery and gives its own reason.
        timed_out_ = true;
        process_->kill();
    });
    process_ = new QProcess(this);
    // Error output is read together with normal output, because recovery_for and failure_text work
    // from the one text.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        limit_->stop();
        vdirsyncer_ended(status == QProcess::NormalExit && code == 0 && !timed_out_,
                         process_->readAll().toStdString());
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess does not emit finished when the program could not start, so the run is ended
        // here. Other errors are left alone: a crash also emits finished, and handling both would
        // end the run twice.
        if (error == QProcess::FailedToStart) {
            limit_->stop();
            vdirsyncer_ended(false, "");
        }
    });
}

t_sync_runner::~t_sync_runner() { stop(); }

void t_sync_runner::start()
{
    if (!paths_.configured())
        return;
    soon_->start(first_sync_delay_ms);
    every_->start(sync_interval_ms);
}

void t_sync_runner::user_changed()
{
    // Restarting the single-shot timer puts the sync off: changes at 0 and 5 seconds give one
    // sync, at 13 seconds.
    if (!stopped_ && paths_.configured())
        soon_->start(sync_after_change_ms);
}

void t_sync_runner::sync_now() { run_now(); }

void t_sync_runner::stop()
{
    // Set first, because waitForFinished can deliver the finished signal while it waits, and
    // vdirsyncer_ended must then start nothing more.
    stopped_ = true;
    soon_->stop();
    every_->stop();
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2'000);
    }
}

void t_sync_runner::run_now()
{
    if (stopped_ || !paths_.configured())
        return;
    if (running_) {
        // A flag and not a counter: however many requests come during a sync, one further sync
        // follows it.
        again_ = true;
        return;
    }
    const messages::t_mess_list* list = hooks_.list();
    if (list == nullptr)
        return;
    try {
        // Fails before running_ is set, so the next timer can simply try again.
        sent_ = caldav_sync::merge_out(paths_, *list, platform::now());
    } catch (const platform::t_error& e) {
        fail(e.what());
        return;
    }
    running_ = true;
    // These flags describe one sync, so each starts anew here and allows each recovery once more.
    pushing_ = false;
    discovered_ = false;
    forced_ = false;
    start_vdirsyncer();
}

void t_sync_runner::start_vdirsyncer(const std::string& verb)
{
    const auto program = caldav_sync::find_vdirsyncer();
    if (!program) {
        running_ = false;
        fail(caldav_sync::vdirsyncer_missing);
        return;
    }
    QStringList args;
    // Noted for each start, since the finished signal does not say which verb has ended.
    discovering_ = verb == "discover";
    // The item folder is read here, but it is a handful of names in a folder of this user's own.
    const bool force = verb == "sync" && (forced_ || caldav_sync::emptied_by_own_deletions(paths_));
    for (const std::string& a : caldav_sync::vdirsyncer_arguments(paths_, verb, force))
        args << QString::fromStdString(a);
    timed_out_ = false;
    process_->setWorkingDirectory(QString::fromStdString(paths_.sync_folder()));
    process_->start(QString::fromStdString(*program), args);
    // With its input closed, a child that asks a question reads end of file and does not wait for
    // an answer nobody can give.
    process_->closeWriteChannel();
    limit_->start(caldav_sync::vdirsyncer_time_limit_ms);
}

void t_sync_runner::vdirsyncer_ended(bool ok, const std::string& output)
{
    if (stopped_)
        return;
    // The longest way through after a missing discovery is sync, discover, sync, merge in, sync.
    // discovered_ stays set for the rest of the chain, so the same error a second time ends as a
    // failure and not in a loop.
    if (!ok && !timed_out_ && !discovering_ && !discovered_ &&
        caldav_sync::recovery_for(output) == caldav_sync::t_recovery::discover) {
        discovered_ = true;
        start_vdirsyncer("discover");
        return;
    }
    if (!ok && !timed_out_ && !discovering_ && !forced_ &&
        caldav_sync::recovery_for(output) == caldav_sync::t_recovery::force_delete) {
        forced_ = true;
        start_vdirsyncer();
        return;
    }
    if (!ok) {
        running_ = false;
        fail(timed_out_ ? "vdirsyncer took too long and was stopped" : caldav_sync::failure_text(output));
        return;
    }
    if (discovering_) {
        start_vdirsyncer();
        return;
    }
    // The pushing run ends the chain without another merge in, so two merges cannot keep setting
    // each other off.
    if (pushing_) {
        finish();
        return;
    }
    merge_in();
}

void t_sync_runner::merge_in()
{
    try {
        const messages::t_mess_list* list = hooks_.list();
        if (list == nullptr) {
            running_ = false;
            return;
        }
        const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, *list, platform::now());
        // Added to the counts of the merge out, so that finish reports both directions as one
        // sync.
        sent_ = caldav_sync::combined(sent_, plan.summary);
        // The state follows only a saved list, so that a failed save is merged again.
        if (!plan.changes.empty() && !hooks_.apply(plan.changes)) {
            running_ = false;
            return;
        }
        if (caldav_sync::commit_in(paths_, plan)) {
            pushing_ = true;
            start_vdirsyncer();
            return;
        }
    } catch (const platform::t_error& e) {
        running_ = false;
        fail(e.what());
        return;
    }
    finish();
}

void t_sync_runner::finish()
{
    running_ = false;
    failure_told_ = false;
    note(true, caldav_sync::summary_text(sent_));
    if (again_) {
        again_ = false;
        // A delay of 0 starts the next sync from the event loop, after this call chain has
        // returned.
        soon_->start(0);
    }
}

void t_sync_runner::fail(const std::string& why)
{
    // Comes before failure_told_ is set, because note looks at that flag before it reports a
    // record it could not write.
    note(false, why);
    if (failure_told_)
        return;
    failure_told_ = true;
    hooks_.notice(failed_prefix + why + retry_suffix);
}

void t_sync_runner::note(bool ok, const std::string& result)
{
    const platform::t_date_time now = platform::now();
    const bool was_in_step = in_step_;
    in_step_ = ok;
    if (ok)
        last_success_ = now;
    try {
        caldav_sync::note_sync(paths_, now, ok, result);
    } catch (const platform::t_error& e) {
        // Only sync --status reads the record; the sync itself goes on.
        if (!failure_told_)
            hooks_.notice(std::string("The sync's record could not be written: ") + e.what());
    }
    // Called only when the state flips, and after the new state and time are stored, so that the
    // hook can read them.
    if (hooks_.state_changed && was_in_step != in_step_)
        hooks_.state_changed();
}

bool apply_sync_changes(session::t_message_session& session, const std::string& log_path,
                        const std::vector<caldav_sync::t_change>& changes)
{
    for (const caldav_sync::t_change& c : changes) {
        // A change that did not take effect is neither noted as a message entry nor logged.
        if (!caldav_sync::apply_change(*session.list(), c))
            continue;
        messages::note_entry(session.unread(), c.key);
        session.note_change(c.text.empty());
        messages::log_message(log_path, c.key, c.text);
    }
    session.save_due();
    // True only when nothing is left unsaved after the save; merge_in does not commit its plan
    // otherwise.
    return !session.schedule().unsaved();
}

}  // namespace app
