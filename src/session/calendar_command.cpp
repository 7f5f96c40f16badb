/*
 * Runs one calendars command at a time as a child process and reports its end through a callback.
 * start stores the callback in done_, which also serves as the busy flag; the process's signals
 * collect output_ and lead to finished, which clears done_ and hands over the condensed text. stop
 * drops the callback before killing the child.
 */
#include "session/calendar_command.h"

#include <filesystem>

#include <QProcess>
#include <QStringList>

namespace session {

namespace {

constexpr const char* program_prefix = "quillmere-messages: ";
// The output kept: a command says a line or a few, a hostile one could say more.
constexpr size_t most_output = 64 * 1024;

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string said_by_command(const std::string& output)
{
    std::string said;
    size_t at = 0;
    // Blank lines vanish and the rest are joined: "quillmere-messages: a", an empty line and "b"
    // become "a; b".
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos)
            end = output.size();
        std::string line = output.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.rfind(program_prefix, 0) == 0)
            line.erase(0, std::char_traits<char>::length(program_prefix));
        if (line.empty())
            continue;
        if (!said.empty())
            said += "; ";
        said += line;
    }
    return said;
}

t_calendar_command::t_calendar_command(QObject* parent, std::string tool_path, std::string folder)
    : QObject(parent), tool_path_(std::move(tool_path)), folder_(std::move(folder))
{
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::readyRead, this, [this] {
        // Read even when the limit is reached, so that the pipe keeps draining and the child
        // doesn't block on it. The size is checked before appending, so output_ can pass
        // most_output by one chunk.
        const QByteArray bytes = process_->readAll();
        if (output_.size() < most_output)
            output_.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    });
    connect(process_, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finished(code, status == QProcess::CrashExit); });
    // QProcess emits no finished signal when the program fails to start, so this is the one error
    // that has to end the command here.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finished(-1, true);
    });
}

bool t_calendar_command::busy() const { return done_ != nullptr; }

bool t_calendar_command::start(const std::vector<std::string>& args, t_done done)
{
    if (busy())
        return false;
    done_ = std::move(done);
    output_.clear();
    // In this case done is called before start returns, and start still returns true because the
    // command was taken and its end told.
    if (!std::filesystem::exists(tool_path_)) {
        output_ = tool_path_ + " is missing";
        finished(-1, true);
        return true;
    }
    QStringList arguments{"--folder", qs(folder_), "calendars"};
    for (const std::string& a : args)
        arguments << qs(a);
    process_->start(qs(tool_path_), arguments);
    // Closing the child's input gives it end of file if it reads, instead of a wait without end.
    process_->closeWriteChannel();
    return true;
}

void t_calendar_command::stop()
{
    if (process_->state() != QProcess::NotRunning) {
        // Cleared before the kill, because waitForFinished can emit finished, which then returns
        // early without calling back.
        done_ = nullptr;
        process_->kill();
        process_->waitForFinished(2'000);
    }
}

void t_calendar_command::finished(int exit_code, bool crashed)
{
    if (!done_)
        return;
    // Moved out and cleared before the call, so that busy is already false and done may start the
    // next command.
    t_done done = std::move(done_);
    done_ = nullptr;
    if (process_->isOpen())
        output_ += process_->readAll().toStdString();
    t_result result;
    result.ok = !crashed && exit_code == 0;
    result.text = said_by_command(output_);
    if (result.text.empty())
        result.text = crashed ? "quillmere-messages could not be run" : "quillmere-messages ended with status " +
                                                                             std::to_string(exit_code);
    done(result);
}

}  // namespace session
