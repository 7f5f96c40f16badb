#pragma once
// The main window: the hub that owns the long-lived objects (settings, the
// message list, the block mover, the hint rotator) and routes every event to
// the engine operation that does the work. Handlers stay thin: read the event,
// call one operation, apply its result, ask for a repaint.
// Main.cpp builds, shows, resizes, closes and paints the window; the menu, the
// navigation, the edit line, the paint box, the reminders and the sync have
// their own main_*.cpp beside it.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QKeySequence>
#include <QMainWindow>
#include <QRect>

#include "session/message_session.h"
#include "session/typed_text.h"
#include "calendar/block_key.h"
#include "navigation/wheel_notches.h"
#include "settings/hinter.h"
#include "settings/settings.h"

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;

namespace app {
class t_find_line;
class t_window_placement;
class t_window_accessibility;
}  // namespace app
namespace ical { struct t_import_plan; }
namespace session {
class t_notifier;
class t_find_session;
struct t_find_places;
class t_reminder_desk;
class t_frame_probe;
class t_sync_runner;
class t_calendars_runner;
class t_import_runner;
struct t_import_outcome;
}  // namespace session
namespace messages { class t_mess_list; }
namespace series { class t_series_store; struct t_series_import; }
namespace navigation { class t_block_mover; }
namespace widgets {
class t_font_dialog;
class t_colour_dialog;
class t_help_viewer;
}  // namespace widgets
namespace canvas { class t_qt_buffered_canvas; }

class TMainForm;

// The calendar area. It paints and reports presses; the window decides.
// Tab gives it the keyboard (the Shift keys move the calendar then), and it
// shows when it has it.
class TCalendarPaintBox : public QWidget {
public:
    explicit TCalendarPaintBox(TMainForm* form, QWidget* parent);

    // Whether the user moved the keyboard here from the edit line, rather
    // than the focus falling here when the edit line was hidden. Also while
    // the window is inactive, where the keyboard goes back on activation.
    bool chosen() const { return chosen_ && window()->focusWidget() == this; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Repaints only when the focus outline is to appear or go: the focus
    // passes between the edit line and here whenever the edit line shows or
    // hides, which a zoom does on its own, and a repaint for nothing would
    // draw the whole calendar again.
    void outline_may_change();

    TMainForm* form_;
    bool chosen_ = false;
    bool outline_drawn_ = false;
};

class TMainForm : public QMainWindow {
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Window parts, named as the program's design names them.
    QWidget* ButtonPanel = nullptr;
    QLineEdit* MessageEdit = nullptr;
    QFrame* DateTimePanel = nullptr;
    QLabel* HourLabel = nullptr;
    QLabel* DayLabel = nullptr;
    QLabel* MonthLabel = nullptr;
    QLabel* YearLabel = nullptr;
    QFrame* CalendarPanel = nullptr;
    TCalendarPaintBox* CalendarPaintBox = nullptr;
    QTimer* ZoomTimer = nullptr;
    // Single-shot, armed again at each timeout: repaints for the present moment.
    QTimer* PresentTimer = nullptr;

    QAction* ViewItm = nullptr;
    QAction* ImportItm = nullptr;
    QAction* ExportItm = nullptr;
    QAction* SyncNowItm = nullptr;
    QLabel* SyncMark = nullptr;
    QAction* ExitItm = nullptr;
    QAction* YrItm = nullptr;
    QAction* MthhItm = nullptr;
    QAction* DayItm = nullptr;
    QAction* HrItm = nullptr;
    QAction* QtrhrItm = nullptr;
    QAction* FindItm = nullptr;
    QAction* FindNextItm = nullptr;
    QAction* FindPrevItm = nullptr;
    QAction* HighlightItm = nullptr;
    // Over the bottom of the calendar while a find is open.
    app::t_find_line* FindLine = nullptr;
    QAction* HintItm = nullptr;
    QAction* ZoomControlsItm = nullptr;
    QMenu* SetFontsItm = nullptr;
    QAction* TitlesFontItm = nullptr;
    QAction* MessagesFontItm = nullptr;
    QMenu* SetColrsItm = nullptr;
    QAction* BlocksItm = nullptr;
    QAction* CrossHairItm = nullptr;
    QAction* BackgroundItm = nullptr;
    QAction* GraphicsLevelItm = nullptr;
    QAction* ExpiryDays = nullptr;
    QAction* RepeatItm = nullptr;
    QAction* RemindersItm = nullptr;
    QAction* CalendarsItm = nullptr;
    QAction* TutorialItm = nullptr;
    QAction* IndexItm = nullptr;
    QAction* AboutItm = nullptr;

    // The files, fixed at creation in the program folder (program_folder.h).
    const std::string& program_folder() const { return program_folder_; }
    const std::string& settings_path() const { return settings_path_; }
    const std::string& log_path() const { return log_path_; }
    const std::string& message_path() const { return message_path_; }
    const std::string& backup_path() const { return backup_path_; }
    const std::string& help_file() const { return help_file_; }

    settings::t_settings& settings() { return settings_; }
    // The view of the last zoom step prepared ahead of its pass, as that pass
    // will leave the block (its size and corner); none before the first.
    struct t_prepared_step {
        double size_x = 0, pos_x = 0, pos_y = 0;
    };
    const std::optional<t_prepared_step>& prepared_step() const { return prepared_step_; }
    navigation::t_block_mover* block_mover() { return block_mover_.get(); }
    messages::t_mess_list* mess_list() { return session_->list(); }

    // Event handlers, each inside the top-level error guard.
    void CalendarPaintBoxPaint();
    void CalendarPaintBoxMouseDown(Qt::MouseButton button, bool ctrl, int x, int y);
    void ButtonMouseUp();
    // The wheel over the calendar: angle_delta in eighths of a degree.
    void CalendarPaintBoxWheel(QPoint angle_delta, bool shift, bool ctrl);
    void FormKeyDown(int key, bool shift, bool ctrl);
    void MessageEditKeyDown(int key);
    void LevelItmClick(int tag);
    // Find (main_find.cpp): open the line, step forward or back, close it.
    void FindItmClick();
    void FindNextItmClick();
    void FindPrevItmClick();
    bool find_open() const;
    const session::t_find_session& find_session() const { return *find_; }
    void ZoomTimerTimer();
    void SaveTimerTimer();

    // Ends the session as a close does, but without asking or showing
    // anything, for when nobody may be there to answer (a signal, a lost
    // display): saves the messages (or, failing that, writes a rescue copy)
    // and the settings, reports failures on standard error and returns the
    // exit status, non-zero when something could not be saved. Does nothing
    // once the session has ended.
    int end_session_quietly();
    bool session_ended() const { return closed_; }
    QTimer* save_timer() const { return session_->save_timer(); }
    const session::t_save_schedule& save_schedule() const { return session_->schedule(); }
    void PresentTimerTimer();

    // Shows a one-line notice in the hint line's place for a few seconds,
    // whether or not hints are on; then the line shows what it showed before.
    void show_notice(const std::string& text);
    const std::string& notice() const { return notice_; }
    session::t_sync_runner& sync_runner() const { return *sync_runner_; }
    session::t_calendars_runner& calendars_runner() const { return *calendars_runner_; }
    // The command's sync, sent over the instance socket while the window runs.
    void sync_now_asked();
    // The command's add, sent the same way: the line of the request, and the
    // answer to send back (session/add_request.h).
    std::string add_asked(const std::string& request_line);
    void SyncNowItmClick();
    // File > Import... and Export... (main_import.cpp); an .ics file opened
    // from the file manager, at the start or through the second start's
    // socket: read off the window's thread, then the user is asked.
    void ImportItmClick();
    void ExportItmClick();
    void import_asked(const std::string& path);
    bool importing() const;

protected:
    void setVisible(bool visible) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    // The edit line and what it lets through (main_edit_line.cpp).
    void build_message_edit();
    void build_menu();
    void build_find_line();
    void build_import();
    void start_import(const std::string& path, bool ask_first);
    void import_read(session::t_import_outcome& read);
    // The plan's messages into the list, saved by the save schedule and logged.
    void take_in(const ical::t_import_plan& plan);
    // The repeating messages of the reading's recurring events, taken out of
    // its candidates, against the window's series.
    series::t_series_import take_series(session::t_import_outcome& read);
    // What find searches: the messages, the occurrences, the shown calendars.
    session::t_find_places find_places() const;
    void find_typed(const QString& text);
    void find_step(bool forward);
    void close_find();
    // After each paint while the line is open: its count from the new middle.
    void find_shown();
    QAction* add_item(QMenu* menu, const char* caption, QKeySequence shortcut, void (TMainForm::*handler)());

    void FormCreate();
    // The sync's and the reminders' hooks into the window, made at creation.
    void connect_sync();
    void show_sync_state();
    void place_sync_mark();
    void connect_reminders();
    void connect_calendars();
    void calendars_changed();
    void FormShow();
    void FormResize();
    void FormDestroy();
    void centre_date_time_panel();

    void ViewItmClick();
    void ExitItmClick();
    void HintItmClick();
    void ZoomControlsItmClick();
    void TitlesFontItmClick();
    void MessagesFontItmClick();
    void BlocksItmClick();
    void CrossHairItmClick();
    void BackgroundItmClick();
    void HighlightItmClick();
    void GraphicsLevelItmClick();
    void ExpiryDaysClick();
    void RemindersItmClick();
    void CalendarsItmClick();
    void TutorialItmClick();
    void IndexItmClick();
    void AboutItmClick();
    void RepeatItmClick();

    // Repeating messages (main_series.cpp).
    void open_series();
    const messages::t_mess_list* occurrence_texts() const;
    // The messages and the occurrences, for the reminders.
    const messages::t_mess_list& reminded_list();
    // Enter at a block with an occurrence and no message of its own: asks
    // what the change is for and makes it. False when no occurrence is there.
    bool enter_on_occurrence(const std::string& text, const calendar::t_block_key& key);

    class t_window_adapter;
    QSize settled_paint_box_size();
    void repaint_if(bool confirmed);
    void enter_message(const std::string& text, const calendar::t_block_key& key);
    // The user changed the edit line's text: it is the centre block's draft.
    void note_typed();
    // At a close: the drafts are stored or dropped as the user answers;
    // false when the user cancels the close.
    bool settle_drafts();
    // At the first showing: the drafts a quiet end kept are offered again.
    void take_in_kept_drafts();
    // At a quiet end: the drafts go to their own file; false when they could
    // not, with the reason added to report.
    bool keep_drafts_quietly(std::string& report);
    void default_view_if_unusable();
    void start_zoom(bool zoom_in, bool level_jump);
    // After a zoom step's pass, in the idle time before the next: the paint
    // box prepares the texts of the step after (the same way on), so that
    // its pass loads no font and lays out no text.
    void prepare_next_step();
    // prepare_next_step() once the events already queued are handled.
    void prepare_next_step_soon();
    void tell_if_folder_unwritable();
    void note_change(bool deletion);
    void arm_present_timer();
    // "Show" on a reminder: the window comes forward with the block at the
    // middle, at the size of its level.
    void show_reminded_block(const calendar::t_block_key& key);
    void follow_reminders();

    std::string program_folder_;
    std::string settings_path_;
    std::string log_path_;
    std::string message_path_;
    std::string backup_path_;
    std::string archive_path_;
    std::string help_file_;
    bool use_24_hr_clock_ = false;

    settings::t_settings settings_;
    std::unique_ptr<session::t_message_session> session_;
    std::unique_ptr<series::t_series_store> series_;
    // The messages and the occurrences together, as the reminders last read them.
    messages::t_mess_list reminded_;
    std::unique_ptr<navigation::t_block_mover> block_mover_;
    settings::t_hint_state hint_state_;
    std::unique_ptr<settings::t_hinter> hinter_;
    calendar::t_block_key centre_blk_key_;
    navigation::t_wheel_notches wheel_along_, wheel_across_;
    // The centre block's message as the last pass found it.
    std::string shown_message_;
    // Text typed for blocks and not entered, shown again at their blocks.
    session::t_drafts drafts_;
    std::string drafts_path_;

    std::unique_ptr<widgets::t_font_dialog> FontDialog;
    std::unique_ptr<widgets::t_colour_dialog> ColorDialog;
    std::unique_ptr<widgets::t_help_viewer> help_viewer_;
    std::unique_ptr<t_window_adapter> window_adapter_;
    std::unique_ptr<canvas::t_qt_buffered_canvas> paint_canvas_;
    // Times every pass when the environment asks for it; none otherwise.
    std::unique_ptr<session::t_frame_probe> frame_probe_;

    // Key sequences of the menu: typed in the edit line they run their menu
    // command instead of the edit line's own meaning (Ctrl+C, Ctrl+X, Ctrl+Z).
    std::set<QKeySequence> menu_keys_;
    bool shown_ = false;
    bool closed_ = false;
    bool asking_about_drafts_ = false;
    std::string notice_;
    // A zoom step was taken since the last pass: the pass prepares the next.
    bool zoom_stepped_ = false;
    // The date/time panel was laid out for its labels' texts at least once.
    bool date_time_laid_out_ = false;
    std::optional<t_prepared_step> prepared_step_;
    QTimer* notice_timer_ = nullptr;

    std::unique_ptr<app::t_window_placement> placement_;
    std::unique_ptr<app::t_window_accessibility> accessibility_;
    session::t_sync_runner* sync_runner_ = nullptr;
    session::t_calendars_runner* calendars_runner_ = nullptr;
    session::t_import_runner* import_runner_ = nullptr;
    std::unique_ptr<session::t_notifier> notifier_;
    std::unique_ptr<session::t_reminder_desk> reminders_;
    std::unique_ptr<session::t_find_session> find_;
};
