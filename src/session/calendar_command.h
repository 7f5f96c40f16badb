#pragma once
// One calendars command of the companion program, run as a child process for
// the Calendars dialog (a subscribe or a refresh fetches a feed and may take
// minutes): started and left to run, never waited for on the window's
// thread; its end is told through done in the event loop. The arguments go
// to the program as a list, never through a shell. It belongs to the
// window, not to the dialog, so that a subscribe goes on when the dialog
// closes.
#include <functional>
#include <string>
#include <vector>

#include <QObject>

class QProcess;

namespace session {

class t_calendar_command : public QObject {
public:
    struct t_result {
        bool ok = false;
        std::string text;  // what the command said, or why it could not run
    };
    using t_done = std::function<void(const t_result&)>;

    t_calendar_command(QObject* parent, std::string tool_path, std::string folder);

    bool busy() const;
    // Runs quillmere-messages --folder FOLDER calendars ARGS...; false when one
    // runs already (the caller waits for its end).
    bool start(const std::vector<std::string>& args, t_done done);
    // At the window's end: the command is stopped.
    void stop();

private:
    void finished(int exit_code, bool crashed);

    std::string tool_path_;
    std::string folder_;
    QProcess* process_ = nullptr;
    t_done done_;
    std::string output_;
};

// The command's lines of output in one line, without the program's name in
// front of them: what the dialog shows of it.
std::string said_by_command(const std::string& output);

}  // namespace session
