#include "widgets/dialogs.h"

#include <cmath>

#include <spawn.h>
#include <sys/wait.h>

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "widgets/dialog_place.h"

extern char** environ;

namespace widgets {

namespace {

t_message_hook message_hook;
t_input_hook input_hook;
t_open_dialog::t_test_answer open_answer;
t_launcher launcher;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

void message_box(QWidget* parent, QMessageBox::Icon icon, const std::string& text)
{
    if (message_hook) {
        message_hook(text);
        return;
    }
    QMessageBox box(icon, qs(application_title), qs(text), QMessageBox::Ok, parent);
    box.exec();
}

bool launch_detached(const std::string& program, const std::vector<std::string>& arguments)
{
    if (launcher)
        return launcher(program, arguments);
    QStringList args;
    for (const auto& a : arguments)
        args << qs(a);
    return QProcess::startDetached(qs(program), args);
}

// How often a started opener is asked whether it has ended.
constexpr int opener_poll_ms = 250;

// Starts the opener as a child of its own (not detached, so that its exit
// status can be read) and polls for that status from the event loop. Nothing
// holds the child: when the program ends first, it and the editor it started
// carry on.
bool spawn_watched(const std::string& program, const std::vector<std::string>& arguments, QObject* context,
                   const std::function<void()>& no_program)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    auto* timer = new QTimer(context);
    timer->setInterval(opener_poll_ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, no_program] {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == 0)
            return;
        timer->stop();
        timer->deleteLater();
        if (done == pid && WIFEXITED(status) && opener_found_no_program(WEXITSTATUS(status)) && no_program)
            no_program();
    });
    timer->start();
    return true;
}

}  // namespace

bool opener_found_no_program(int exit_status)
{
    // xdg-open: 3, a required tool could not be found; 4, the action failed.
    return exit_status == 3 || exit_status == 4;
}

void show_message(QWidget* parent, const std::string& text)
{
    message_box(parent, QMessageBox::NoIcon, text);
}

void show_error(QWidget* parent, const std::string& text)
{
    message_box(parent, QMessageBox::Critical, text);
}

void set_test_message_hook(t_message_hook hook)
{
    message_hook = std::move(hook);
}

void set_test_input_hook(t_input_hook hook)
{
    input_hook = std::move(hook);
}

bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& value)
{
    if (input_hook)
        return input_hook(caption, prompt, value);
    QInputDialog dialog(parent);
    open_over_owner(dialog);
    dialog.setWindowTitle(qs(caption));
    dialog.setLabelText(qs(prompt));
    dialog.setTextValue(qs(value));
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue().toStdString();
    return true;
}

std::string t_open_dialog::qt_filter() const
{
    return filter_name + " (" + filter_pattern + ")";
}

bool t_open_dialog::execute(QWidget* parent)
{
    std::optional<std::string> chosen;
    if (open_answer) {
        chosen = open_answer(*this);
    } else {
        QFileDialog dialog(parent, qs(title));
        open_over_owner(dialog);
        // Qt's own dialog everywhere, so the plain name field is always there.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setNameFilter(qs(qt_filter()));
        if (!folder.empty())
            dialog.setDirectory(qs(folder));
        if (!file_name.empty())
            dialog.selectFile(qs(file_name));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front().toStdString();
    }
    if (!chosen || chosen->empty())
        return false;
    file_name = *chosen;
    return true;
}

void t_open_dialog::set_test_answer(t_test_answer answer)
{
    open_answer = std::move(answer);
}

const std::vector<t_editor_command>& text_editor_commands()
{
    // The desktop's own choice first, then the editors of the common desktops,
    // then a terminal editor as the last resort.
    static const std::vector<t_editor_command> commands = {
        {"xdg-open", {}, true}, {"mousepad", {}}, {"gedit", {}},     {"kate", {}},
        {"xed", {}},      {"pluma", {}},    {"leafpad", {}},   {"xterm", {"-e", "nano"}},
    };
    return commands;
}

void set_test_launcher(t_launcher l)
{
    launcher = std::move(l);
}

bool start_text_editor(const std::string& path, QObject* context, std::function<void()> no_program)
{
    for (const auto& command : text_editor_commands()) {
        const QString found = QStandardPaths::findExecutable(qs(command.program));
        if (found.isEmpty() && !launcher)
            continue;
        const std::string program = found.isEmpty() ? command.program : found.toStdString();
        auto arguments = command.arguments;
        arguments.push_back(path);
        if (command.reports_status && !launcher && context) {
            if (spawn_watched(program, arguments, context, no_program))
                return true;
            continue;
        }
        if (launch_detached(program, arguments))
            return true;
    }
    return false;
}

std::string installed_face(const std::string& face)
{
    // The classic dialog face has no scalable counterpart here; Arial is
    // matched by fontconfig to a metric-compatible sans face.
    if (face == "MS Sans Serif")
        return "Arial";
    return face;
}

QFont design_font(const std::string& face, int height, int design_ppi)
{
    QFont font(qs(installed_face(face)));
    font.setStyleHint(QFont::SansSerif);
    const int points = static_cast<int>(std::lround(std::abs(height) * 72.0 / design_ppi));
    font.setPointSize(points > 0 ? points : 1);
    return font;
}

}  // namespace widgets
