#pragma once
// The signals that ask the program to end (SIGTERM at logout or from kill,
// SIGHUP when its terminal goes, SIGINT for Ctrl+C), turned into a call in the
// event loop: the handler itself only writes the signal's number into a pipe
// (all a handler may safely do), and the loop reads it and calls on_signal,
// where files may be saved as at any other event.
#include <functional>
#include <memory>

class QSocketNotifier;

namespace session {

class t_exit_signals {
public:
    using t_handler = std::function<void(int signal_number)>;

    // Installs the handlers; on_signal runs in the event loop of the thread
    // that created this object, once per signal received.
    explicit t_exit_signals(t_handler on_signal);
    ~t_exit_signals();
    t_exit_signals(const t_exit_signals&) = delete;
    t_exit_signals& operator=(const t_exit_signals&) = delete;

    // Whether the handlers are in place (a pipe could be made).
    bool installed() const { return notifier_ != nullptr; }

private:
    void read_signals();

    t_handler on_signal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace session
