// Program start: the application, its title, the folder's lock, the main
// window, the ways a session can end without a close, the event loop.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <QApplication>

#include "app/Main.h"
#include "app/exit_signals.h"
#include "app/session_texts.h"
#include "messages/message_file.h"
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

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The name the desktop shows for the program (task bar, window class).
    // Not the display name, which the desktop would append to every caption.
    QApplication::setApplicationName(QStringLiteral("Quillmere"));

    // One copy per folder: two would each save their own messages over the
    // other's. Held until the process ends, whichever way it ends.
    // The folder of a linked message file's target is locked too: another
    // program folder may link to the same file.
    const std::string folder = platform::program_folder();
    const std::string message_path = folder + messages::message_file_name;
    platform::t_program_lock lock;
    if (lock.acquire(folder, {message_path}) == platform::t_folder_lock::t_result::busy) {
        platform::show_message(nullptr, app::folder_busy_text(folder.empty() ? "." : folder));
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
    app::t_exit_signals exit_signals([&form](int) { ::_exit(form.end_session_quietly()); });
    running_form = &form;
    std::atexit(save_at_exit);
    form.show();
    const int status = app.exec();
    running_form = nullptr;
    return status;
}
