#pragma once
// The window's other calendars: read off the window's thread (their copies
// are files, their recurrences a child process's work) and handed to the
// display pass as a prepared index; read again when quillmer.cal or a copy
// changes, which the window watches, so that quillmere-messages calendars
// works while the window runs. The feeds are refreshed by that command as a
// child process when the window is shown and every hour, never waited for;
// a feed whose refresh failed is told once as a notice.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <QObject>

#include "calendars/calendar_set.h"

class QFileSystemWatcher;
class QProcess;
class QTimer;

namespace session {

class t_calendar_command;

inline constexpr int feeds_refresh_interval_ms = 60 * 60 * 1000;

class t_calendars_runner : public QObject {
public:
    struct t_hooks {
        std::function<void()> changed;                   // new calendars to draw
        std::function<void(const std::string&)> notice;  // a line for the user
    };
    t_calendars_runner(QObject* parent, std::string program_folder, std::string tool_path, t_hooks hooks);
    ~t_calendars_runner() override;

    void start();  // the window is shown: read, watch, refresh
    void stop();   // the window ends: a running refresh is stopped
    void refresh_now();
    void reload();

    // What the display pass draws; changes only between passes, on the window's thread.
    const calendars::t_shown_calendars& shown() const { return shown_; }
    std::shared_ptr<const calendars::t_calendar_set> set() const { return set_; }
    bool refreshing() const;
    const calendars::t_calendar_paths& paths() const { return paths_; }

    // The Calendars dialog's subscribes and refreshes, run beside the hourly one.
    t_calendar_command& command() const { return *command_; }
    // Called after each load besides the changed hook (the dialog's rows); nullptr to stop.
    void listen(std::function<void()> listener) { listener_ = std::move(listener); }
    void tell(const std::string& notice) const;

private:
    void load_done(std::shared_ptr<const calendars::t_calendar_set> loaded);
    void watch();
    void tell_failures(const calendars::t_calendar_set& loaded);

    calendars::t_calendar_paths paths_;
    std::string tool_path_;
    t_hooks hooks_;
    std::shared_ptr<const calendars::t_calendar_set> set_;
    calendars::t_shown_calendars shown_;
    std::thread loader_;
    bool loading_ = false;
    bool load_again_ = false;
    bool stopped_ = false;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* every_ = nullptr;
    QTimer* settle_ = nullptr;
    QProcess* refresh_ = nullptr;
    t_calendar_command* command_ = nullptr;
    std::function<void()> listener_;
    std::set<std::string> failing_;  // feeds whose failure was told, until they refresh again
};

}  // namespace session
