#pragma once
// Options > Calendars...: the other calendars, one row each, with a box for
// shown, the colour, a box for reminders, the kind, the events and the last
// refresh; Subscribe..., Refresh and Remove. Every change is saved at once in
// quillmer.cal through the calendars' store and its lock, so that the
// companion command and the dialog never lose each other's changes; a
// subscribe or a refresh runs the companion command as a child process and
// the dialog shows that it runs and then what it said. The rows follow the
// window's calendars as they load again.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "calendars/calendar_config.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace session { class t_calendars_runner; }
namespace widgets { class t_colour_dialog; }

class TCalendarsForm : public QDialog {
public:
    enum t_column {
        shown_column,
        name_column,
        colour_column,
        reminders_column,
        kind_column,
        events_column,
        refresh_column,
        column_count
    };

    TCalendarsForm(QWidget* owner, session::t_calendars_runner& runner, widgets::t_colour_dialog& colours);
    ~TCalendarsForm() override;

    QTableWidget* CalendarsTable = nullptr;
    QPushButton* SubscribeButton = nullptr;
    QPushButton* RefreshButton = nullptr;
    QPushButton* RemoveButton = nullptr;
    QLabel* StatusLabel = nullptr;
    QProgressBar* BusyBar = nullptr;

    const std::vector<calendars::t_calendar_entry>& entries() const { return entries_; }

    // What the buttons and boxes do, for the rows of the table.
    void set_shown(int row, bool shown);
    void set_reminders(int row, bool on);
    void choose_colour(int row);
    // Subscribes through the companion command; the dialog shows the result when it ends.
    void subscribe(const std::string& url, const std::string& name);
    // The selected calendar's feed, or every feed when none is selected.
    void refresh();
    // Asks first.
    void remove_selected();

private:
    void show_entries(std::vector<calendars::t_calendar_entry> entries);
    void fill_row(int row, const calendars::t_calendar_entry& entry);
    void item_changed(int row, int column);
    void ask_subscribe();
    void change(int row, const std::function<void(calendars::t_calendar_entry&)>& edit);
    void run(const std::vector<std::string>& args, const std::string& doing);
    void update_buttons();
    int selected_row() const;

    session::t_calendars_runner& runner_;
    widgets::t_colour_dialog& colours_;
    std::vector<calendars::t_calendar_entry> entries_;
    bool filling_ = false;
    // The command's end may come after the dialog closed.
    std::shared_ptr<TCalendarsForm*> self_ = std::make_shared<TCalendarsForm*>(this);
};

// The small form of Subscribe...: the feed's address and the calendar's name.
class TSubscribeForm : public QDialog {
public:
    explicit TSubscribeForm(QWidget* owner);
    QLineEdit* UrlEdit = nullptr;
    QLineEdit* NameEdit = nullptr;
    QPushButton* OkButton = nullptr;
};

namespace app {
// Shows the dialog.
void edit_calendars(QWidget* owner, session::t_calendars_runner& runner, widgets::t_colour_dialog& colours);
}  // namespace app
