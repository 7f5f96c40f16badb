/*
 * Drives one sync at a time as a chain of steps, each started by the end of the one before.
 * run_now copies the messages and has them merged out beside the window, merged_out starts
 * vdirsyncer, its good end leads to merge_in, and planned_in applies and commits what came in. If
 * the commit asks for it, vdirsyncer runs again; then finish records the success and may start a
 * run for the read-only pairs. running_ stays set along the whole chain, and the other flags tell
 * vdirsyncer_ended which run has just ended.
 */
#include "session/sync_runner.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>

#include "session/beside_window.h"
#include "session/message_session.h"
#include "messages/activity_log.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "sync/item_reader.h"
#include "sync/read_only_pairs.h"
#include "sync/sync_record.h"
#include "sync/sync_summary.h"
#include "sync/vdirsyncer_setup.h"

namespace session {

namespace {

constexpr int first_sync_delay_ms = 500;
constexpr const char* failed_prefix = "Sync failed: ";
constexpr const char* retry_suffix = " (tried again later; nothing is lost)";
constexpr const char* bring_failed_prefix = "The account's other calendars could not be brought: ";
constexpr const char* bring_failed_suffix = " (their last copies are shown; the next sync tries again)";

}  // namespace

// What one sync carries from step to step. The runner and the merge's work share it through a
// shared_ptr and, apart from the cancel in stop(), use it in turns: run_now or merge_in fills in
// the input, the work writes its results, the follow-up step reads them. Each sync gets a fresh
// one, so no earlier result is left in it.
struct t_sync_runner::t_merge {
    t_merge(const caldav_sync::t_sync_paths& p, int budget_ms) : paths(p), reader(platform::now(), budget_ms) {}
    const caldav_sync::t_sync_paths paths;
    caldav_sync::t_item_reader reader;
    caldav_sync::t_local_messages local;  // the messages the merge works on
    // Set by merge_in, so that series and messages are planned against the same moment.
    platform::t_date_time now = 0;
    caldav_sync::t_summary sent;  // the merge out's, for the record of the sync
    caldav_sync::t_in_plan plan;
    std::optional<series::t_series_book> book;  // the series, when they take part
    caldav_sync::t_series_plan series_plan;
    // Carries the text of a t_error from the work to the follow-up step; without a value the work
    // succeeded.
    std::optional<std::string> error;
};

namespace {

// A missing hook and a hook that returns null both give nullopt, which keeps the series out of the
// merge. Otherwise the book is copied, so that the work has its own while the user goes on
// editing.
std::optional<series::t_series_book> series_now(const t_sync_runner::t_hooks& hooks)
{
    const series::t_series_book* book = hooks.series ? hooks.series() : nullptr;
    return book ? std::optional(*book) : std::nullopt;
}

}  // namespace

t_sync_runner::t_sync_runner(QObject* parent, std::string program_folder, t_hooks hooks)
    : QObject(parent), paths_{std::move(program_folder)}, hooks_(std::move(hooks)),
      recurrence_budget_ms_(caldav_sync::recurrence_budget_ms)
{
    if (paths_.configured()) {
        const caldav_sync::t_sync_record last = caldav_sync::read_sync_record(paths_);
        // With no earlier run in_step_ starts true; a last run recorded as failed makes it false,
        // so the disagreement outlives a restart.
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
    connect(limit_, &QTimer::timeout, this, [this] { stop_on_leash(caldav_sync::t_run_end::t_how::too_long); });
    quiet_ = new QTimer(this);
    quiet_->setSingleShot(true);
    connect(quiet_, &QTimer::timeout, this, [this] { stop_on_leash(caldav_sync::t_run_end::t_how::quiet_too_long); });
    process_ = new QProcess(this);
    // Error output arrives in output_ together with the normal output, so recovery_for and
    // failure_text see both.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    caldav_sync::put_on_leash(*process_, leash_);
    // Output is progress: the run goes on as long as vdirsyncer says something.
    connect(process_, &QProcess::readyRead, this, [this] {
        output_ += process_->readAll();
        // Starting a running timer begins its time anew, so each piece of output pushes the quiet
        // limit back, while limit_ runs on untouched. A limit of 0 is switched off.
        if (leash_.quiet_ms > 0)
            quiet_->start(leash_.quiet_ms);
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        limit_->stop();
        quiet_->stop();
        // Takes what arrived after the last readyRead, so that the end is judged on the whole
        // output.
        output_ += process_->readAll();
        caldav_sync::t_run_end end;
        // A run killed for a limit would otherwise count as crashed, so the reason kept by
        // stop_on_leash goes before the exit status.
        end.how = stopped_how_ ? *stopped_how_
                               : status == QProcess::NormalExit ? caldav_sync::t_run_end::t_how::exited
                                                                : caldav_sync::t_run_end::t_how::crashed;
        end.exit_code = code;
        end.output = output_.toStdString();
        vdirsyncer_ended(end);
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits no finished signal when the program could not be started, so the run has
        // to be ended here. The other errors are left out: a crash, for one, is followed by
        // finished and would end the run twice.
        if (error == QProcess::FailedToStart) {
            limit_->stop();
            quiet_->stop();
            vdirsyncer_ended({});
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

// Each change restarts soon_, so a burst of changes ends in one sync: changes at 0 s and 5 s make
// this timer fire once, at 13 s.
void t_sync_runner::user_changed()
{
    if (!stopped_ && paths_.configured())
        soon_->start(sync_after_change_ms);
}

void t_sync_runner::sync_now() { run_now(); }

void t_sync_runner::set_leash(const caldav_sync::t_leash& leash, const caldav_sync::t_probe_limits& probe)
{
    leash_ = leash;
    probe_limits_ = probe;
    // The constructor put the earlier leash on process_, so the new one has to be put on again;
    // the two timers read leash_ afresh at each start.
    caldav_sync::put_on_leash(*process_, leash_);
}

void t_sync_runner::stop_on_leash(caldav_sync::t_run_end::t_how how)
{
    // Kept before the kill, because the finished handler takes the reason from here.
    stopped_how_ = how;
    process_->kill();
}

void t_sync_runner::stop()
{
    // Set first: waitForFinished below can deliver finished from inside this function, and
    // vdirsyncer_ended must then return instead of starting the next step.
    stopped_ = true;
    soon_->stop();
    every_->stop();
    // A merge under way ends by itself; what it found is dropped.
    alive_.reset();
    // The work holds its own share of the t_merge, so the reader stays valid for it even after the
    // runner is gone.
    if (merge_)
        merge_->reader.cancel();
    delete probe_;
    probe_ = nullptr;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(2'000);
    }
}

void t_sync_runner::run_now()
{
    if (stopped_ || !paths_.configured())
        return;
    // However many requests come during a sync, they leave one flag and so lead to one more sync
    // after it.
    if (running_) {
        again_ = true;
        return;
    }
    // Checked before running_ is set, so a list that is not there now only skips this occasion and
    // a later timer tries again.
    const messages::t_mess_list* list = hooks_.list();
    if (list == nullptr)
        return;
    running_ = true;
    // These flags belong to one sync. failure_told_ is left alone, since it has to last over
    // several failed syncs.
    pushing_ = false;
    bringing_ = false;
    discovered_ = false;
    forced_ = false;
    merge_ = std::make_shared<t_merge>(paths_, recurrence_budget_ms_);
    merge_->local = caldav_sync::messages_by_block(*list);
    merge_->book = series_now(hooks_);
    run_beside_window(
        [merge = merge_] {
            try {
                // The series first: the messages' merge leaves their items alone.
                const caldav_sync::t_summary series_sent =
                    merge->book ? caldav_sync::series_out(merge->paths, *merge->book, platform::now())
                                : caldav_sync::t_summary{};
                // The local side is written out before vdirsyncer starts, so that the same run can
                // already carry it to the server.
                merge->sent = caldav_sync::combined(
                    series_sent, caldav_sync::merge_out(merge->paths, merge->local, merge->reader));
            } catch (const platform::t_error& e) {
                merge->error = e.what();
            }
        },
        [this] { merged_out(); }, alive_);
}

void t_sync_runner::merged_out()
{
    if (stopped_)
        return;
    if (merge_->error) {
        running_ = false;
        fail(*merge_->error);
        finish_waiting();
        return;
    }
    start_vdirsyncer();
}

// Starts one run, for the read-only pairs while bringing_ is set and for the messages otherwise.
// It returns at once; the end comes through the signals connected in the constructor.
void t_sync_runner::start_vdirsyncer(const std::string& verb)
{
    const auto program = caldav_sync::find_vdirsyncer();
    if (!program) {
        running_ = false;
        fail(caldav_sync::vdirsyncer_missing);
        return;
    }
    QStringList args;
    // Set at each start, since vdirsyncer_ended and brought use it to tell a discovery's end from
    // a sync's.
    discovering_ = verb == "discover";
    // The item folder is read here, but it is a handful of names in a folder of this user's own.
    const bool force = !bringing_ && verb == "sync" && (forced_ || caldav_sync::emptied_by_own_deletions(paths_));
    for (const std::string& a : bringing_ ? caldav_sync::read_only_arguments(paths_, verb, bring_pairs_)
                                          : caldav_sync::vdirsyncer_arguments(paths_, verb, force))
        args << QString::fromStdString(a);
    // Cleared for each run, or a limit that ended the last run would be reported as the end of
    // this one.
    stopped_how_.reset();
    output_.clear();
    process_->setWorkingDirectory(QString::fromStdString(paths_.sync_folder()));
    process_->start(QString::fromStdString(*program), args);
    // With its input closed, a question from vdirsyncer meets the end of input instead of waiting
    // for an answer that nobody can give.
    process_->closeWriteChannel();
    if (leash_.total_ms > 0)
        limit_->start(leash_.total_ms);
    if (leash_.quiet_ms > 0)
        quiet_->start(leash_.quiet_ms);
}

void t_sync_runner::vdirsyncer_ended(const caldav_sync::t_run_end& end)
{
    if (stopped_)
        return;
    if (bringing_) {
        brought(end);
        return;
    }
    // A recovery is looked for only when a sync run ended by itself with an error. A discovery
    // that fails, or a run that was killed or crashed, goes on to probe_then_fail.
    const bool exited = end.how == caldav_sync::t_run_end::t_how::exited;
    const caldav_sync::t_recovery recovery =
        end.ok() || !exited || discovering_ ? caldav_sync::t_recovery::none : caldav_sync::recovery_for(end.output);
    if (recovery == caldav_sync::t_recovery::discover && !discovered_) {
        // Allows one discovery a sync. For example, a sync asks for discovery, discover ends well
        // and the sync starts again; if that asks for discovery once more, the flag is set and the
        // failure is told instead of going round for ever.
        discovered_ = true;
        start_vdirsyncer("discover");
        return;
    }
    if (recovery == caldav_sync::t_recovery::force_delete && !forced_) {
        forced_ = true;
        start_vdirsyncer();
        return;
    }
    if (!end.ok()) {
        probe_then_fail(end);
        return;
    }
    // A discovery that ended well has moved no items yet, so the sync it interrupted is started
    // again.
    if (discovering_) {
        start_vdirsyncer();
        return;
    }
    // The second run only sends what planned_in withdrew. Merging in again here could lead to a
    // further push, so the sync finishes.
    if (pushing_) {
        finish();
        return;
    }
    merge_in();
}

void t_sync_runner::merge_in()
{
    const messages::t_mess_list* list = hooks_.list();
    if (list == nullptr) {
        running_ = false;
        return;
    }
    // Copied anew, because the user may have edited while vdirsyncer ran. The t_merge stays the
    // same, and with it the reader and the sent summary that finish needs.
    merge_->local = caldav_sync::messages_by_block(*list);
    merge_->book = series_now(hooks_);
    merge_->now = platform::now();
    merge_->error.reset();
    run_beside_window(
        [merge = merge_] {
            try {
                merge->series_plan = merge->book ? caldav_sync::plan_series_in(merge->paths, *merge->book, merge->now)
                                                 : caldav_sync::t_series_plan{};
                // The series have to be planned first, as plan_in is given their items. Without a
                // book it gets nullopt, which is not the same as an empty set of items.
                merge->plan = caldav_sync::plan_in(
                    merge->paths, merge->local, merge->now, merge->reader,
                    merge->book ? std::optional(merge->series_plan.items()) : std::nullopt);
            } catch (const platform::t_error& e) {
                merge->error = e.what();
            }
        },
        [this] { planned_in(); }, alive_);
}

void t_sync_runner::planned_in()
{
    if (stopped_)
        return;
    try {
        // Thrown again here so that an error of the work and one of the commits below end in the
        // same handler.
        if (merge_->error)
            throw platform::t_error(*merge_->error);
        const messages::t_mess_list* list = hooks_.list();
        if (list == nullptr) {
            running_ = false;
            return;
        }
        // The user changed a message while the merge ran: it is planned
        // again on the messages as they are now (each item's reading kept).
        const std::optional<series::t_series_book> book = series_now(hooks_);
        if (caldav_sync::messages_by_block(*list) != merge_->local || !caldav_sync::same_series(book, merge_->book)) {
            merge_in();
            return;
        }
        const caldav_sync::t_in_plan& plan = merge_->plan;
        // The state follows only a saved list, so that a failed save is merged again.
        if (!plan.changes.empty() && !hooks_.apply(plan.changes)) {
            running_ = false;
            return;
        }
        // Changes are applied before they are committed: an error thrown by apply_series skips
        // both commits, so the stored state does not run ahead of the program's own data.
        if (merge_->book) {
            if (!merge_->series_plan.changes.empty())
                hooks_.apply_series(merge_->series_plan.changes);
            caldav_sync::commit_series_in(paths_, merge_->series_plan);
        }
        // True means there is something to send back, so vdirsyncer runs a second time, marked by
        // pushing_.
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

// Why it failed is asked of the server itself, without waiting; the sync
// counts as running until the answer is told.
void t_sync_runner::probe_then_fail(const caldav_sync::t_run_end& end)
{
    const std::optional<std::string> config = platform::read_file_if_exists(paths_.config());
    const std::optional<caldav_sync::t_account> account = config ? caldav_sync::read_account(*config) : std::nullopt;
    // Without a readable account there is no server to ask, and a program that never started says
    // nothing about the server, so the failure is told at once.
    if (!account || end.how == caldav_sync::t_run_end::t_how::not_started) {
        running_ = false;
        fail(caldav_sync::failure_text(end, std::nullopt, leash_));
        return;
    }
    probe_ = new caldav_sync::t_server_probe(this, *account, probe_limits_, [this, end](std::optional<std::string> found) {
        // The probe is calling this very function, so its deletion is left to the event loop.
        probe_->deleteLater();
        probe_ = nullptr;
        running_ = false;
        fail(caldav_sync::failure_text(end, found, leash_));
        finish_waiting();
    });
    probe_->start();
}

// The zero delay starts the waiting sync from the event loop, not from inside the handler that
// ends this one.
void t_sync_runner::finish_waiting()
{
    if (again_) {
        again_ = false;
        soon_->start(0);
    }
}

void t_sync_runner::finish()
{
    // The next failure after a success is news again and gets its notice.
    failure_told_ = false;
    note(true, caldav_sync::summary_text(caldav_sync::combined(
                   merge_->sent, caldav_sync::with_series(merge_->series_plan.summary, merge_->plan.summary))));
    // A few names from the configuration, a file of this user's own folder.
    bring_pairs_ = caldav_sync::present_read_only_pairs(paths_);
    if (bring_pairs_.empty()) {
        done();
        return;
    }
    // running_ stays set during this run, so a request that comes now waits for done().
    bringing_ = true;
    bring_discovered_ = false;
    start_vdirsyncer();
}

// The other calendars' run ended: discovered once when vdirsyncer asks for
// it (a new setup), else told once when it failed.
void t_sync_runner::brought(const caldav_sync::t_run_end& end)
{
    const bool exited = end.how == caldav_sync::t_run_end::t_how::exited;
    if (!end.ok() && exited && !discovering_ && !bring_discovered_ &&
        caldav_sync::recovery_for(end.output) == caldav_sync::t_recovery::discover) {
        bring_discovered_ = true;
        start_vdirsyncer("discover");
        return;
    }
    if (end.ok() && discovering_) {
        start_vdirsyncer();
        return;
    }
    // Either way the messages' sync keeps its result: a failure here changes neither in_step_ nor
    // the record, and gets one notice until a run succeeds.
    bringing_ = false;
    if (end.ok()) {
        bring_failure_told_ = false;
    } else if (!bring_failure_told_) {
        bring_failure_told_ = true;
        hooks_.notice(bring_failed_prefix + caldav_sync::failure_text(end, std::nullopt, leash_) + bring_failed_suffix);
    }
    done();
}

void t_sync_runner::done()
{
    running_ = false;
    if (again_) {
        again_ = false;
        soon_->start(0);
    }
}

// Each failure is recorded, but only the first since the last success gives a notice. Callers
// clear running_ themselves.
void t_sync_runner::fail(const std::string& why)
{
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
    // Called only on a change: a second failure in a row leaves in_step_ false and tells the
    // window nothing.
    if (hooks_.state_changed && was_in_step != in_step_)
        hooks_.state_changed();
}

bool apply_sync_changes(session::t_message_session& session, const std::string& log_path,
                        const std::vector<caldav_sync::t_change>& changes)
{
    for (const caldav_sync::t_change& c : changes) {
        // A change that apply_change does not take is neither counted nor logged.
        if (!caldav_sync::apply_change(*session.list(), c))
            continue;
        messages::note_entry(session.unread(), c.key);
        // An empty text stands for a deletion.
        session.note_change(c.text.empty());
        messages::log_message(log_path, c.key, c.text);
    }
    session.save_due();
    // planned_in commits the sync's state only on true, so a failed save must show here.
    return !session.schedule().unsaved();
}

}  // namespace session
