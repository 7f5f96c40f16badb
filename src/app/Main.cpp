#include "app/Main.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "session/calendars_runner.h"
#include "app/date_time_panel.h"
#include "app/main_sizes.h"
#include "app/main_window_adapter.h"
#include "session/sync_runner.h"
#include "app/window_accessibility.h"
#include "app/window_placement.h"
#include "calendar/paint.h"
#include "canvas/qt_canvas.h"
#include "messages/message_entry.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "platform/session_files.h"
#include "platform/text_file.h"
#include "series/series_store.h"
#include "session/find_session.h"
#include "session/drafts_file.h"
#include "session/frame_probe.h"
#include "session/message_session.h"
#include "session/reminder_desk.h"
#include "session/session_texts.h"
#include "settings/appearance.h"
#include "settings/settings_file.h"
#include "widgets/colour_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/font_dialog.h"
#include "widgets/help_viewer.h"
#include "widgets/icon.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

using namespace app::main_form;

namespace {

// Design sizes of the window, in pixels.
constexpr int design_left = 150;
constexpr int design_top = 30;
constexpr int design_width = 642;
constexpr int design_height = 446;

}  // namespace

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillmere"));
    setObjectName(QStringLiteral("MainForm"));
    setFont(widgets::design_font("MS Sans Serif", -11));
    build_controls();
    build_menu();
    setGeometry(design_left, design_top, design_width, design_height);
    setWindowIcon(widgets::quillmere_icon());
    window_adapter_ = std::make_unique<t_window_adapter>(*this);
    FontDialog = std::make_unique<widgets::t_font_dialog>();
    ColorDialog = std::make_unique<widgets::t_colour_dialog>();
    help_viewer_ = std::make_unique<widgets::t_help_viewer>(this);
    paint_canvas_ = std::make_unique<canvas::t_qt_buffered_canvas>();
    frame_probe_ = session::t_frame_probe::from_environment();
    placement_ = std::make_unique<app::t_window_placement>(*this, QSize(min_outer_width, min_outer_height));
    FormCreate();
}

TMainForm::~TMainForm()
{
    qApp->removeEventFilter(this);
}

void TMainForm::build_controls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    CalendarPanel = new QFrame(central);
    CalendarPanel->setObjectName(QStringLiteral("CalendarPanel"));
    CalendarPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    CalendarPanel->setLineWidth(1);
    auto* panel_layout = new QVBoxLayout(CalendarPanel);
    panel_layout->setContentsMargins(0, 0, 0, 0);
    CalendarPaintBox = new TCalendarPaintBox(this, CalendarPanel);
    CalendarPaintBox->setObjectName(QStringLiteral("CalendarPaintBox"));
    panel_layout->addWidget(CalendarPaintBox);
    layout->addWidget(CalendarPanel, 1);

    ButtonPanel = new QWidget(central);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setFixedHeight(button_panel_height);
    layout->addWidget(ButtonPanel);

    build_message_edit();

    DateTimePanel = new QFrame(ButtonPanel);
    DateTimePanel->setObjectName(QStringLiteral("DateTimePanel"));
    DateTimePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DateTimePanel->setLineWidth(2);
    DateTimePanel->setGeometry(228, 28, date_time_panel_width, date_time_panel_height);
    const auto make_label = [this](const char* name, int left, const char* caption) {
        auto* label = new QLabel(QString::fromLatin1(caption), DateTimePanel);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(widgets::design_font("Arial", -12));
        label->move(left, 4);
        label->resize(64, 16);
        return label;
    };
    HourLabel = make_label("HourLabel", 12, "11:15 am");
    DayLabel = make_label("DayLabel", 76, "Wed 23");
    MonthLabel = make_label("MonthLabel", 132, "Mar");
    YearLabel = make_label("YearLabel", 164, "1997");
    MonthLabel->resize(32, 16);
    YearLabel->resize(38, 16);
    accessibility_ = std::make_unique<app::t_window_accessibility>(CalendarPaintBox, MessageEdit, DateTimePanel);
    build_find_line();
    build_import();

    setCentralWidget(central);

    ZoomTimer = new QTimer(this);
    ZoomTimer->setInterval(500);
    connect(ZoomTimer, &QTimer::timeout, this, &TMainForm::ZoomTimerTimer);

    notice_timer_ = new QTimer(this);
    notice_timer_->setSingleShot(true);
    connect(notice_timer_, &QTimer::timeout, this, [this] {
        notice_.clear();
        CalendarPaintBox->update();
    });

    PresentTimer = new QTimer(this);
    PresentTimer->setSingleShot(true);
    // A coarse timer may fire early, before the quarter-hour has turned.
    PresentTimer->setTimerType(Qt::PreciseTimer);
    connect(PresentTimer, &QTimer::timeout, this, &TMainForm::PresentTimerTimer);

    // The window sees every key before the control with the focus, without
    // consuming it.
    qApp->installEventFilter(this);
}

void TMainForm::FormCreate()
{
    program_folder_ = platform::program_folder();
    settings_path_ = program_folder_ + "quillmer.ini";
    log_path_ = program_folder_ + "quillmer.log";
    message_path_ = program_folder_ + "quillmer.dat";
    backup_path_ = program_folder_ + "quillmer.bak";
    archive_path_ = program_folder_ + messages::archive_file_name;
    drafts_path_ = program_folder_ + session::drafts_file_name;
    // Read once: a change of the clock setting takes effect at the next start.
    use_24_hr_clock_ = platform::system_uses_24_hr_clock();
    help_file_ = platform::own_file(program_folder_, "Quillmer.hlp");
    help_viewer_->set_help_file(help_file_);
    settings_ = settings::default_settings(program_folder_);
    session_ = std::make_unique<session::t_message_session>(
        *this,
        session::t_message_session::t_prompts{
            [this](const std::string& text) { widgets::report_error(this, text); },
            [this](const std::string& text) { return widgets::ask_yes_no(this, text); },
            [this](const std::string& text) { widgets::show_message(this, text); }},
        message_path_, archive_path_);
    session_->set_notice([this](const std::string& text) { show_notice(text); });
    connect_sync();
    connect_reminders();
    connect_calendars();
}

QSize TMainForm::settled_paint_box_size()
{
    // Before the window is first shown its layouts have not run: settle them
    // so that the calendar area has the size that the bounds just set give it.
    if (layout())
        layout()->activate();
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    if (CalendarPanel->layout())
        CalendarPanel->layout()->activate();
    return CalendarPaintBox->size();
}

// ---------------------------------------------------------------- first showing

void TMainForm::setVisible(bool visible)
{
    const bool first = visible && !shown_;
    if (first) {
        shown_ = true;
        FormShow();
    }
    QMainWindow::setVisible(visible);
    if (first) {
        placement_->watch();
        sync_runner_->start();
        calendars_runner_->start();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        placement_->state_changed();
}

void TMainForm::FormShow()
{
    // Each step runs even when an earlier one failed, so that the window
    // always opens able to paint; the failure has been reported by then.
    navigation::t_view view;
    bool have_view = false;
    tell_if_folder_unwritable();
    widgets::guard(this, [&] {
        view = settings::load_settings(settings_path_, program_folder_, *window_adapter_, settings_);
        have_view = true;
    });
    // A moved program folder leaves the stored default bitmap's path stale.
    settings_.background_bitmap_file =
        settings::resolved_bitmap_file(settings_.background_bitmap_file, program_folder_);
    widgets::guard(this, [&] { session_->open(backup_path_, settings_.expiry_days, platform::now()); });
    open_series();
    MessageEdit->move(message_edit_margin, MessageEdit->y());
    widgets::guard(this, [&] {
        // A view that shows no calendar, or that the zoom could not have left,
        // opens as the default view.
        const QSize area = settled_paint_box_size();
        if (!have_view || !navigation::view_opens(view, settings_, area.width(), area.height()))
            view = settings::default_view(area.width(), area.height());
        block_mover_ = std::make_unique<navigation::t_block_mover>(settings_, view.pos_x, view.pos_y, view.size_x,
                                                                   view.size_y, view.cen_x, view.cen_y);
    });
    widgets::guard(this, [&] {
        if (HintItm->isChecked())
            hinter_ = std::make_unique<settings::t_hinter>(hint_state_);
    });
    take_in_kept_drafts();
    widgets::guard(this, [&] { ViewItm->setEnabled(platform::file_exists(log_path_)); });
    widgets::guard(this, [&] {
        if (session_->list())
            reminders_->open(reminded_list(), settings_, platform::now());
    });
    arm_present_timer();
}

// ---------------------------------------------------------------- resizing

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placement_->resized(event->size());
    widgets::guard(this, [&] { FormResize(); });
    placement_->bounds_changed();
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    placement_->bounds_changed();
}

void TMainForm::FormResize()
{
    const QRect outer = frameGeometry();
    const int frame_w = outer.width() - width();
    const int frame_h = outer.height() - height();
    if (outer.width() < min_outer_width)
        resize(min_outer_width - frame_w, height());
    if (frameGeometry().height() < min_outer_height)
        resize(width(), min_outer_height - frame_h);
    // The bottom panel spans the client area; its own geometry may not have
    // followed the window yet while this runs.
    MessageEdit->resize(width() - 2 * message_edit_margin, MessageEdit->height());
    centre_date_time_panel();
}

void TMainForm::centre_date_time_panel()
{
    // Centred on the window's outer width, not on the bottom panel's.
    DateTimePanel->move(frameGeometry().width() / 2 - DateTimePanel->width() / 2, DateTimePanel->y());
    place_sync_mark();
}

// ---------------------------------------------------------------- closing

void TMainForm::ExitItmClick()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (closed_) {
        event->accept();
        return;
    }
    if (session_->closing() || asking_about_drafts_) {
        // A second close while this one's box is open waits for its answer.
        event->ignore();
        return;
    }
    if (!settle_drafts() || !session_->close()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    FormDestroy();
}


void TMainForm::note_change(bool deletion)
{
    session_->note_change(deletion);
}

void TMainForm::SaveTimerTimer()
{
    session_->save_due();
}

int TMainForm::end_session_quietly()
{
    if (closed_)
        return 0;
    closed_ = true;
    ZoomTimer->stop();
    sync_runner_->stop();
    calendars_runner_->stop();
    std::string report;
    // Before the session ends: the drafts are told from the stored messages.
    int status = keep_drafts_quietly(report) ? 0 : 1;
    status = std::max(status, session_->end_quietly(report));
    if (block_mover_) {
        const auto view = navigation::view_of(*block_mover_);
        if (const auto failure = session::failure_of(
                [&] { settings::save_settings(settings_path_, *window_adapter_, settings_, view); })) {
            status = 1;
            report += "Quillmere: " + *failure + "\n";
        }
    }
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    return status;
}

void TMainForm::tell_if_folder_unwritable()
{
    if (!platform::folder_takes_new_files(program_folder_))
        widgets::show_message(this, session::folder_unwritable_text(program_folder_.empty() ? "." : program_folder_));
}

void TMainForm::FormDestroy()
{
    sync_runner_->stop();
    calendars_runner_->stop();
    widgets::guard(this, [&] {
        if (block_mover_)
            settings::save_settings(settings_path_, *window_adapter_, settings_, navigation::view_of(*block_mover_));
        block_mover_.reset();
        if (HintItm->isChecked())
            hinter_.reset();
    });
}

// ---------------------------------------------------------------- painting

void TMainForm::CalendarPaintBoxPaint()
{
    if (!block_mover_ || !session_->list())
        return;  // before the first showing or after closing: nothing to show
    // A save whose time has come does not wait for a long pass to be drawn.
    if (session_->save_overdue())
        session_->save_due();
    widgets::guard(this, [&] {
        // One canvas for the window's life, drawing onto the paint box's
        // backing store or through an image: its fonts, texts and corner
        // pieces stay cached.
        QPainter painter(CalendarPaintBox);
        calendar::t_paint_result result;
        // A message entered or expired while the find line is open is found
        // (or no longer) before the pass lights the blocks.
        if (find_open() && find_->follow(find_places(), platform::now()))
            find_shown();
        if (frame_probe_)
            frame_probe_->pass_begins();
        paint_canvas_->paint(painter, CalendarPaintBox->width(), CalendarPaintBox->height(),
                             CalendarPaintBox->devicePixelRatioF(), [&](canvas::t_canvas& canvas) {
                                 const calendar::t_paint_inputs in{canvas,
                                                                   settings_,
                                                                   *session_->list(),
                                                                   CalendarPaintBox->width(),
                                                                   CalendarPaintBox->height(),
                                                                   CalendarPaintBox->width() + 2,
                                                                   CalendarPaintBox->height() + 2,
                                                                   use_24_hr_clock_,
                                                                   ZoomTimer->isActive(),
                                                                   hinter_.get(),
                                                                   notice_,
                                                                   &calendars_runner_->shown(),
                                                                   occurrence_texts(),
                                                                   find_->lit()};
                                 result = calendar::paint_calendar(in, *block_mover_);
                             });
        if (frame_probe_)
            frame_probe_->pass_ends(ZoomTimer->isActive(), block_mover_->get_size_x(), block_mover_->get_pos_x(),
                                    block_mover_->get_pos_y());
        painter.end();
        if (app::show_date_time(*DateTimePanel, {HourLabel, DayLabel, MonthLabel, YearLabel},
                                {qs(result.centre.hour_label), qs(result.centre.day_label),
                                 qs(result.centre.month_label), qs(result.centre.year_label)},
                                date_time_laid_out_)) {
            date_time_laid_out_ = true;
            centre_date_time_panel();
        }
        centre_blk_key_ = result.centre.centre_blk_key;
        shown_message_ = result.centre.message;
        // A block offered with a draft shows the draft, whatever moved or
        // repainted the calendar since it was typed.
        const std::string* draft = result.edit_visible ? drafts_.find(centre_blk_key_) : nullptr;
        const QString text = qs(draft ? *draft : shown_message_);
        // Rewriting an unchanged text would only lose the caret and selection.
        if (MessageEdit->text() != text)
            MessageEdit->setText(text);
        MessageEdit->setVisible(result.edit_visible);
        // The find line keeps the keyboard while it is open.
        if (result.edit_visible && !CalendarPaintBox->chosen() && !find_open())
            MessageEdit->setFocus();
        accessibility_->centre_shown(centre_blk_key_, shown_message_, ZoomTimer->isActive(),
                                     calendars_runner_->shown());
        find_shown();
    });
    if (std::exchange(zoom_stepped_, false))
        prepare_next_step_soon();
}
