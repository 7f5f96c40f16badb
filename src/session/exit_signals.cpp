#include "session/exit_signals.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace session {

namespace {

constexpr int exit_signal_numbers[] = {SIGTERM, SIGHUP, SIGINT};

// One pipe for the process: [0] read by the event loop, [1] written by the handler.
int signal_pipe[2] = {-1, -1};

extern "C" void on_exit_signal(int signal_number)
{
    const int saved_errno = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    // A full pipe already holds a signal to handle; one more adds nothing.
    [[maybe_unused]] const ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

t_exit_signals::t_exit_signals(t_handler on_signal) : on_signal_(std::move(on_signal))
{
    if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { read_signals(); });
    struct sigaction action {};
    action.sa_handler = on_exit_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: a save in progress is not cut short.
    action.sa_flags = SA_RESTART;
    for (const int number : exit_signal_numbers)
        ::sigaction(number, &action, nullptr);
}

t_exit_signals::~t_exit_signals()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : exit_signal_numbers)
        ::sigaction(number, &action, nullptr);
}

void t_exit_signals::read_signals()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t got = ::read(signal_pipe[0], bytes, sizeof bytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t i = 0; i < got; ++i)
            on_signal_(bytes[i]);
    }
}

}  // namespace session
