#pragma once
// The find line: an edit line and the count of what it found, laid over the
// bottom of the calendar while a find is open. It reports what is typed and
// the keys that step and close; the window does the finding.
#include <functional>

#include <QFrame>

class QLabel;
class QLineEdit;

namespace app {

class t_find_line : public QFrame {
public:
    struct t_handlers {
        std::function<void(const QString&)> typed;
        std::function<void(bool forward)> step;  // Enter, Shift+Enter
        std::function<void()> close;             // Escape
    };

    // Lies over the bottom of the frame `calendar`, inside its line, and
    // follows its size.
    t_find_line(QFrame* calendar, t_handlers handlers);

    QLineEdit* edit() const { return edit_; }
    QLabel* status() const { return status_; }
    // The count or the step's outcome, shown and read out.
    void show_status(const QString& text, const QString& read_out);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow_calendar();

    QFrame* calendar_;
    QLineEdit* edit_;
    QLabel* status_;
    t_handlers handlers_;
};

}  // namespace app
