// Program start: the application, its title, the folder's lock, the main
// window, the ways a session can end without a close, the event loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include "app/Main.h"
#include "session/command_line.h"
#include "session/instance_socket.h"
#include "session/socket_folder.h"
#include "app/single_instance.h"
#include "session/exit_signals.h"
#include "session/session_texts.h"
#include "messages/message_file.h"
#include "messages/save_notices.h"
#include "widgets/dialogs.h"
#include "platform/program_lock.h"
#include "platform/program_folder.h"
#include "platform/session_files.h"
#include "settings/settings_file.h"

namespace {

// The exit status of a copy that found its folder in use.
constexpr int exit_folder_busy = 3;

// The window while its session may still need saving.
TMainForm* running_form = nullptr;

// Qt's X11 connection ends the process with exit() when the display goes
// away (the server died, the session ended): the window's messages are saved
// on the way out, as a signal would save them.
void save_at_exit()
{
    TMainForm* form = running_form;
    running_form = nullptr;
    if (form && !form->session_ended()) {
        const int status = form->end_session_quietly();
        if (status != 0)
            ::_exit(status);
    }
}

std::vector<std::string> arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// Prints what the command line asks for; none when the window is to open.
std::optional<int> answer_command_line(const session::t_command_line& request)
{
    using t_action = session::t_command_line::t_action;
    if (request.action == t_action::run)
        return std::nullopt;
    const bool fault = request.action == t_action::usage_error;
    std::fputs(request.text.c_str(), fault ? stderr : stdout);
    return fault ? session::exit_usage : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Help and version need no display: answered before Qt opens one.
    if (const auto status = answer_command_line(session::early_request(arguments(argc, argv))))
        return *status;
    // The desktop's permission to activate a window, meant for whichever copy
    // shows one.
    const std::string activation_token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN").toStdString();
    QApplication app(argc, argv);
    // Qt has taken its own options out of argv; what is left is an .ics
    // file to offer for import, or not ours.
    const session::t_command_line leftover = session::leftover_arguments(arguments(argc, argv));
    if (const auto status = answer_command_line(leftover))
        return *status;
    // The name the desktop shows for the program (task bar, window class).
    // Not the display name, which the desktop would append to every caption.
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    // On Wayland the window's application id: the desktop entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quillmere.Quillmere"));

    // One copy per folder: two would each save their own messages over the
    // other's. Held until the process ends, whichever way it ends.
    // The folder of a linked message file's target is locked too: another
    // program folder may link to the same file.
    const std::string folder = platform::made_program_folder();
    const std::string message_path = folder + messages::message_file_name;
    platform::t_program_lock lock;
    std::error_code no_error;  // no temporary folder: no socket there either
    const auto socket_folder =
        session::socket_folder(std::getenv("XDG_RUNTIME_DIR"), std::filesystem::temp_directory_path(no_error).string());
    const auto socket_path =
        socket_folder ? session::instance_socket_path(folder, socket_folder->c_str()) : std::nullopt;
    if (lock.acquire(folder, {message_path}) == platform::t_folder_lock::t_result::busy) {
        // The running copy brings its window forward; the box is for a copy
        // that does not answer.
        if (socket_path && session::ask_running_copy(*socket_path, activation_token, session::forward_timeout_ms)) {
            // The running copy asks whether to import the file.
            const auto import = session::import_request(leftover.ics_file);
            if (import && !session::send_request(*socket_path, *import, session::forward_timeout_ms))
                std::fprintf(stderr, "quillmere: the running copy did not take %s\n", leftover.ics_file.c_str());
            return exit_folder_busy;
        }
        if (!lock.holder_folder().empty())
            widgets::show_message(nullptr, messages::open_elsewhere_text(folder.empty() ? "./" : folder,
                                                                          lock.holder_folder()) +
                                                "\n\nUse the Quillmere window of that folder, or close it and start "
                                                "again. This copy ends without touching any file.");
        else
            widgets::show_message(nullptr, session::folder_busy_text(folder.empty() ? "." : folder));
        return exit_folder_busy;
    }
    // With the lock held no writer of these files is running: what a killed
    // save left beside them (beside a link's target, too) is nobody's. A
    // folder that could not be locked keeps its files, as someone may be
    // writing them.
    if (lock.held())
        platform::remove_stale_temporaries_of(
            {message_path, folder + messages::backup_file_name, folder + settings::settings_file_name});

    TMainForm form;
    // A signal ends the session at once, without the dialogs a close may show.
    // The rest of the program is not run down: the files are saved, and the
    // kernel releases the lock and the display connection.
    session::t_exit_signals exit_signals([&form](int) { ::_exit(form.end_session_quietly()); });
    running_form = &form;
    std::atexit(save_at_exit);
    app::t_instance_listener listener;
    if (lock.held() && socket_path)
        listener.listen(
            *socket_path, [&form](const std::string& token) { app::bring_forward(form, token); },
            [&form] { form.sync_now_asked(); },
            [&form](const std::string& line) { return form.add_asked(line); },
            [&form](const std::string& path) { form.import_asked(path); });
    form.show();
    if (!leftover.ics_file.empty())
        QTimer::singleShot(0, &form, [&form, path = leftover.ics_file] { form.import_asked(path); });
    const int status = app.exec();
    running_form = nullptr;
    return status;
}
