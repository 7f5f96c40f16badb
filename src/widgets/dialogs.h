#pragma once
// The program's own small dialogs: message and error boxes, the one-line
// prompt, the open-file dialog, and starting the desktop's text editor.
// Each modal box has a test seam so that window tests can answer it without
// a human; with no seam set the real box is shown.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFont>

class QObject;
class QWidget;

namespace widgets {

// The title of every box the program shows, as on the task bar.
inline constexpr const char* application_title = "Quillmere";

// A message box with the text and an OK button.
void show_message(QWidget* parent, const std::string& text);
// The same with the error icon.
void show_error(QWidget* parent, const std::string& text);

// A one-line prompt with OK and Cancel. value is preset into the edit field;
// true and the edited text in value when the user confirms, false and value
// untouched otherwise.
bool input_query(QWidget* parent, const std::string& caption, const std::string& prompt, std::string& value);

// Test seams. A message hook sees every message and error box instead of the
// user; an input hook answers every prompt as input_query would.
using t_message_hook = std::function<void(const std::string& text)>;
void set_test_message_hook(t_message_hook hook);
using t_input_hook =
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;
void set_test_input_hook(t_input_hook hook);

// The open-file dialog (or, saving, the save-file dialog, which asks before
// it replaces a file): one filter entry, a plain edit field for the name.
class t_open_dialog {
public:
    std::string title = "Open";
    bool saving = false;
    std::string filter_name;     // ".bmp files"
    std::string filter_pattern;  // "*.bmp"
    std::string file_name;       // full path after a confirmed execute
    std::string folder;          // where the dialog opens; empty: the current folder

    virtual ~t_open_dialog() = default;
    // True when the user chose a file; file_name then holds its full path.
    virtual bool execute(QWidget* parent);

    // The filter as the file dialog takes it: "name (pattern)".
    std::string qt_filter() const;

    // Answers every execute: a path to choose, or nothing for Cancel.
    using t_test_answer = std::function<std::optional<std::string>(const t_open_dialog&)>;
    static void set_test_answer(t_test_answer answer);
};

// Starts a text editor on the file as a separate process without waiting for
// it. The path is handed over as one argument, never through a shell, so no
// character in it can be taken for a command. False when no editor could be
// started. The desktop's opener (xdg-open) may start and then find no program
// for the file: its exit status is watched from context's event loop, without
// blocking, and no_program is called once when it reports that (status 3 or
// 4). The watch ends with context; the opener and the editor it started live
// on when the program ends.
bool start_text_editor(const std::string& path, QObject* context = nullptr,
                       std::function<void()> no_program = {});

// The exit statuses by which the opener says that it found no program or
// that the program failed.
bool opener_found_no_program(int exit_status);

// The programs tried in turn, each with its leading arguments; the path is
// appended as the last argument.
struct t_editor_command {
    std::string program;
    std::vector<std::string> arguments;
    bool reports_status = false;  // its exit status tells whether a program was found
};
const std::vector<t_editor_command>& text_editor_commands();
// Test seam: stands in for starting a program detached; true when it
// started. While it is set every command is offered to it, found on the
// search path or not, so that a test sees the whole order of trial.
using t_launcher = std::function<bool(const std::string& program, const std::vector<std::string>& arguments)>;
void set_test_launcher(t_launcher launcher);

// A font given as a face and a height in pixels at the design resolution
// (negative: character height, as form designers store it), in points.
// Faces that this system does not have are mapped to an installed equivalent.
QFont design_font(const std::string& face, int height, int design_ppi = 96);
// The installed face used for a face name that is not installed.
std::string installed_face(const std::string& face);

}  // namespace widgets
