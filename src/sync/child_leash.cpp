/*
 * Runs a helper program while two clocks, one for silence and one for the whole run, decide
 * whether to kill it. run_leashed has put_on_leash set the address space limit before the start,
 * then blocks its caller and gathers output as it comes. The result says not_started until another
 * outcome is known.
 */
#include "sync/child_leash.h"

#include <algorithm>

#include <sys/resource.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace caldav_sync {

void put_on_leash(QProcess& process, const t_leash& leash)
{
    if (leash.memory_bytes <= 0) {
        // Clears a bound left by an earlier call on the same process.
        process.setChildProcessModifier({});
        return;
    }
    const rlim_t bytes = static_cast<rlim_t>(leash.memory_bytes);
    // Runs in the child between fork and exec: system calls only. The hard
    // limit stays, so that the password command can lift the bound again.
    process.setChildProcessModifier([bytes] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_AS, &limit) != 0)
            return;
        // A soft limit above the hard one would make setrlimit fail: under a hard limit of 512 MB,
        // a leash of one gigabyte becomes 512 MB.
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? bytes : std::min(bytes, limit.rlim_max);
        ::setrlimit(RLIMIT_AS, &limit);
    });
}

t_run_end run_leashed(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const t_leash& leash, bool merge_stderr)
{
    QProcess process;
    if (!cwd.empty())
        process.setWorkingDirectory(QString::fromStdString(cwd));
    process.setProcessChannelMode(merge_stderr ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
    put_on_leash(process, leash);
    QStringList arguments;
    for (const std::string& a : args)
        arguments << QString::fromStdString(a);
    t_run_end end;
    process.start(QString::fromStdString(program), arguments);
    // A program that reads its standard input meets the end of it instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForStarted(10'000))
        return end;
    QElapsedTimer total, quiet;
    total.start();
    quiet.start();
    QByteArray output;
    while (process.state() != QProcess::NotRunning) {
        // A limit of 0 gets a fresh 1'000'000 each round, so it never runs out. With
        // vdirsyncer_leash, 45 s after the last output and 580 s into the run, 15'000 and 20'000
        // are left, and the wait is 15 s.
        const long long quiet_left = leash.quiet_ms > 0 ? leash.quiet_ms - quiet.elapsed() : 1'000'000;
        const long long total_left = leash.total_ms > 0 ? leash.total_ms - total.elapsed() : 1'000'000;
        if (quiet_left <= 0 || total_left <= 0) {
            end.how = quiet_left <= 0 ? t_run_end::t_how::quiet_too_long : t_run_end::t_how::too_long;
            process.kill();
            process.waitForFinished(5'000);
            end.output = output.toStdString();
            return end;
        }
        if (process.waitForReadyRead(static_cast<int>(std::min(quiet_left, total_left)))) {
            output += process.readAll();
            quiet.restart();
        }
    }
    // Picks up output that arrived after the loop's last read.
    output += process.readAll();
    end.output = output.toStdString();
    end.how = process.exitStatus() == QProcess::NormalExit ? t_run_end::t_how::exited : t_run_end::t_how::crashed;
    end.exit_code = process.exitCode();
    return end;
}

std::string duration_words(int ms)
{
    // 600'000 gives "10 minutes", but 90'000 gives "90 seconds".
    const int seconds = ms / 1000;
    if (seconds >= 120 && seconds % 60 == 0)
        return std::to_string(seconds / 60) + " minutes";
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace caldav_sync
