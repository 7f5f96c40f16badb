/*
 * Keeps the window's set of other calendars current. File changes, a finished refresh and start
 * all lead to reload, which loads on loader_ and posts the result to load_done on the window's
 * thread, where set_ and shown_ are replaced and the hooks called. The loading flags and the sets
 * are touched on the window's thread alone, so they need no lock. stopped_ turns later reloads and
 * refreshes into nothing.
 */
#include "session/calendars_runner.h"

#include <filesystem>

#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include "session/calendar_command.h"
#include "platform/datetime.h"

namespace session {

namespace {

// Changes come in bursts (a refresh renames a folder, then writes the file).
constexpr int settle_ms = 300;
constexpr int first_refresh_delay_ms = 2'000;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

t_calendars_runner::t_calendars_runner(QObject* parent, std::string program_folder, std::string tool_path,
                                       t_hooks hooks)
    : QObject(parent), paths_{std::move(program_folder)}, tool_path_(std::move(tool_path)), hooks_(std::move(hooks))
{
    watcher_ = new QFileSystemWatcher(this);
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, [this] { reload(); });
    // Each change restarts the single-shot timer, so a burst gives one reload, settle_ms after its
    // last change. The watches are renewed at once so that later changes in the burst are still
    // noticed.
    const auto changed = [this] {
        watch();
        settle_->start(settle_ms);
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    every_ = new QTimer(this);
    connect(every_, &QTimer::timeout, this, [this] { refresh_now(); });
    refresh_ = new QProcess(this);
    refresh_->setProcessChannelMode(QProcess::MergedChannels);
    // The command says what failed in quillmer.cal too; its output is not needed.
    connect(refresh_, &QProcess::readyRead, this, [this] { refresh_->readAll(); });
    connect(refresh_, &QProcess::finished, this, [this] { reload(); });
    command_ = new t_calendar_command(this, tool_path_, paths_.folder);
}

// The loader posts its result through this, so it has to be joined before the object goes. A
// result still queued by then is dropped by Qt along with its receiver.
t_calendars_runner::~t_calendars_runner()
{
    stop();
    if (loader_.joinable())
        loader_.join();
}

void t_calendars_runner::start()
{
    stopped_ = false;
    watch();
    reload();
    QTimer::singleShot(first_refresh_delay_ms, this, [this] { refresh_now(); });
    every_->start(feeds_refresh_interval_ms);
}

void t_calendars_runner::stop()
{
    // Set first, since waiting for the killed refresh can emit finished, whose reload must then do
    // nothing.
    stopped_ = true;
    every_->stop();
    command_->stop();
    if (refresh_->state() != QProcess::NotRunning) {
        refresh_->kill();
        refresh_->waitForFinished(2'000);
    }
}

bool t_calendars_runner::refreshing() const { return refresh_->state() != QProcess::NotRunning; }

void t_calendars_runner::refresh_now()
{
    // set_ is null until a load has succeeded, so a refresh due before that is skipped and left to
    // the next tick of every_. With no calendars there is nothing to fetch.
    if (stopped_ || refreshing() || !set_ || set_->calendars().empty())
        return;
    if (!std::filesystem::exists(tool_path_))
        return;
    refresh_->start(qs(tool_path_), {"--folder", qs(paths_.folder), "calendars", "refresh"});
    refresh_->closeWriteChannel();
}

// The program folder (for quillmer.cal made, replaced or removed), the file
// itself and the copies' folder; each added again, as a rename drops a watch.
void t_calendars_runner::watch()
{
    QStringList paths{qs(paths_.folder)};
    if (std::filesystem::exists(paths_.config()))
        paths << qs(paths_.config());
    if (std::filesystem::exists(paths_.copies()))
        paths << qs(paths_.copies());
    // Paths already watched are left alone, so this can be called after every change.
    const QStringList watched = watcher_->files() + watcher_->directories();
    for (const QString& p : paths)
        if (!watched.contains(p))
            watcher_->addPath(p);
}

void t_calendars_runner::reload()
{
    if (stopped_)
        return;
    // One load runs at a time. Requests that come meanwhile, however many, are folded into one
    // further load, which load_done starts, so a change made during a load isn't missed.
    if (loading_) {
        load_again_ = true;
        return;
    }
    loading_ = true;
    // The previous thread posted its result as its last step and load_done has since run, so this
    // join hardly waits. Without it, assigning to a joinable std::thread would end the program.
    if (loader_.joinable())
        loader_.join();
    // The thread works on copies: paths by value, and before as a shared pointer that keeps the
    // old set alive while load reads it.
    loader_ = std::thread([this, paths = paths_, before = set_, now = platform::now()] {
        std::shared_ptr<const calendars::t_calendar_set> loaded;
        try {
            loaded = std::make_shared<const calendars::t_calendar_set>(
                calendars::t_calendar_set::load(paths, now, before.get()));
        } catch (...) {
            // An unreadable quillmer.cal keeps the calendars drawn until it reads again.
        }
        // Posted after a failure too, with a null pointer, because load_done has to clear loading_
        // or no later reload would run.
        QMetaObject::invokeMethod(this, [this, loaded] { load_done(loaded); }, Qt::QueuedConnection);
    });
}

void t_calendars_runner::load_done(std::shared_ptr<const calendars::t_calendar_set> loaded)
{
    loading_ = false;
    if (loaded && !stopped_) {
        // The order matters: set_ and shown_ are both replaced before the hook and the listener
        // run, so these see the new calendars.
        tell_failures(*loaded);
        set_ = std::move(loaded);
        shown_ = set_->shown();
        if (hooks_.changed)
            hooks_.changed();
        if (listener_)
            listener_();
    }
    if (load_again_) {
        load_again_ = false;
        reload();
    }
}

void t_calendars_runner::tell(const std::string& notice) const
{
    if (hooks_.notice)
        hooks_.notice(notice);
}

void t_calendars_runner::tell_failures(const calendars::t_calendar_set& loaded)
{
    for (const calendars::t_loaded_calendar& c : loaded.calendars()) {
        const calendars::t_calendar_entry& e = c.entry;
        // A calendar never refreshed, or refreshed well, leaves failing_, so its next failure is
        // told again.
        if (e.refreshed.empty() || e.refresh_ok) {
            failing_.erase(e.name);
            continue;
        }
        // insert reports true just for a name not yet in the set, which keeps an hourly failure
        // from repeating its notice.
        if (failing_.insert(e.name).second && hooks_.notice)
            hooks_.notice("Calendar " + e.name + " could not be refreshed (" + e.refresh_error +
                          "); its last copy is shown");
    }
}

}  // namespace session
