#include "app/Main.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "app/message_session.h"
#include "app/notifier.h"
#include "app/present_clock.h"
#include "app/date_time_panel.h"
#include "app/frame_probe.h"
#include "app/reminder_desk.h"
#include "app/reminders_dialog.h"
#include "app/session_texts.h"
#include "app/sync_runner.h"
#include "app/typed_text.h"
#include "app/window_accessibility.h"
#include "app/window_placement.h"
#include "calendar/level.h"
#include "calendar/paint.h"
#include "canvas/qt_canvas.h"
#include "messages/activity_log.h"
#include "messages/mess_list.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/one_line.h"
#include "navigation/Zoom.h"
#include "navigation/block_mover.h"
#include "navigation/block_place.h"
#include "navigation/present_block.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "platform/session_files.h"
#include "platform/text_file.h"
#include "reminders/given_reminders.h"
#include "settings/About.h"
#include "settings/appearance.h"
#include "settings/placement.h"
#include "settings/settings_file.h"
#include "widgets/colour_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/font_dialog.h"
#include "widgets/help_viewer.h"
#include "widgets/icon.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

namespace {

// Design sizes of the window and its panels, in pixels.
constexpr int design_left = 150;
constexpr int design_top = 30;
constexpr int design_width = 642;
constexpr int design_height = 446;
constexpr int button_panel_height = 57;
constexpr int date_time_panel_width = 205;
constexpr int date_time_panel_height = 25;
constexpr int message_edit_margin = 3;
// The smallest outer size: the date/time panel twice across, three bottom
// panels high.
constexpr int min_outer_width = 2 * date_time_panel_width;
constexpr int min_outer_height = 3 * button_panel_height;
constexpr const char* unable_to_run_editor = "Unable to run NotePad";
// How long a notice stands in the hint line's place.
constexpr int notice_ms = 10'000;
// Shift+arrows move by a fifth of the paint box.
constexpr double shift_step = 0.2;
// The outline the calendar area shows while it has the keyboard.
constexpr int focus_line_width = 2;

QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// What the settings file reads and writes of the window: its state, its
// outer bounds, the calendar area's size and the Hints check mark.
class TMainForm::t_window_adapter : public settings::t_settings_window {
public:
    explicit t_window_adapter(TMainForm& form) : f_(form) {}

    int window_state() const override
    {
        if (f_.isMinimized())
            return 1;
        return f_.isMaximized() ? 2 : 0;
    }
    void set_window_state(int state) override
    {
        const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
        f_.setWindowState(states[std::clamp(state, 0, 2)]);
    }
    int left() const override { return f_.frameGeometry().x(); }
    void set_left(int value) override { f_.move(value, f_.frameGeometry().y()); }
    int top() const override { return f_.frameGeometry().y(); }
    void set_top(int value) override { f_.move(f_.frameGeometry().x(), value); }
    int outer_width() const override { return f_.frameGeometry().width(); }
    void set_outer_width(int value) override { f_.resize(value - frame_width(), f_.height()); }
    int outer_height() const override { return f_.frameGeometry().height(); }
    int normal_left() const override { return f_.placement_->normal_outer().x(); }
    int normal_top() const override { return f_.placement_->normal_outer().y(); }
    int normal_outer_width() const override { return f_.placement_->normal_outer().width(); }
    int normal_outer_height() const override { return f_.placement_->normal_outer().height(); }
    void set_outer_height(int value) override { f_.resize(f_.width(), value - frame_height()); }
    void set_bounds(int left, int top, int outer_width, int outer_height) override
    {
        f_.placement_->place_outer(settings::fit_placement(left, top, outer_width, outer_height,
                                                           app::t_window_placement::available_areas(),
                                                           QSize(min_outer_width, min_outer_height)));
    }
    double paint_box_width() const override { return f_.settled_paint_box_size().width(); }
    double paint_box_height() const override { return f_.settled_paint_box_size().height(); }
    bool hints_checked() const override { return f_.HintItm->isChecked(); }
    void set_hints_checked(bool checked) override { f_.HintItm->setChecked(checked); }
    int screen_width() const override { return screen().width(); }
    int screen_height() const override { return screen().height(); }

private:
    int frame_width() const { return f_.frameGeometry().width() - f_.width(); }
    int frame_height() const { return f_.frameGeometry().height() - f_.height(); }
    static QSize screen()
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        return primary ? primary->geometry().size() : QSize(1024, 768);
    }

    TMainForm& f_;
};

// ---------------------------------------------------------------- paint box

TCalendarPaintBox::TCalendarPaintBox(TMainForm* form, QWidget* parent) : QWidget(parent), form_(form)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(false);
    // Tab only: a click navigates and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TCalendarPaintBox::paintEvent(QPaintEvent*)
{
    form_->CalendarPaintBoxPaint();
    // Shown when the user put the keyboard here, not when it only fell here
    // as the edit line hid or the window opened. An outline only: a style's
    // focus frame may tint the whole area.
    if (chosen()) {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), focus_line_width));
        painter.setBrush(Qt::NoBrush);
        const double inset = focus_line_width / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}

void TCalendarPaintBox::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Tab chooses the calendar while the edit line is there; when the edit
    // line hides with the focus, the focus falls here by Tab as well, but the
    // line is invisible by then. The window's activation and a closed menu
    // give back what was before.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        chosen_ = form_->MessageEdit && form_->MessageEdit->isVisible();
    else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        chosen_ = false;
    update();
}

void TCalendarPaintBox::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        chosen_ = false;
    update();
}

void TCalendarPaintBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    form_->CalendarPaintBoxMouseDown(event->button(), event->modifiers() & Qt::ControlModifier, p.x(), p.y());
}

void TCalendarPaintBox::wheelEvent(QWheelEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    form_->CalendarPaintBoxWheel(event->angleDelta(), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    event->accept();
}

void TCalendarPaintBox::mouseReleaseEvent(QMouseEvent*)
{
    // The press grabbed the mouse, so the release of the button that started
    // an auto-zoom arrives here even when it happens outside the paint box.
    form_->ButtonMouseUp();
}

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Quillmere"));
    setObjectName(QStringLiteral("MainForm"));
    setFont(platform::design_font("MS Sans Serif", -11));
    build_controls();
    build_menu();
    setGeometry(design_left, design_top, design_width, design_height);
    setWindowIcon(platform::quillmere_icon());
    window_adapter_ = std::make_unique<t_window_adapter>(*this);
    FontDialog = std::make_unique<platform::t_font_dialog>();
    ColorDialog = std::make_unique<platform::t_colour_dialog>();
    help_viewer_ = std::make_unique<platform::t_help_viewer>(this);
    paint_canvas_ = std::make_unique<platform::t_qt_buffered_canvas>();
    frame_probe_ = app::t_frame_probe::from_environment();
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

    MessageEdit = new QLineEdit(ButtonPanel);
    MessageEdit->setObjectName(QStringLiteral("MessageEdit"));
    MessageEdit->setGeometry(8, 4, 541, 21);
    MessageEdit->setText(QStringLiteral("xxx"));
    // No limit below what the message file can hold: a longer stored message,
    // entered again unchanged, must not come back cut.
    MessageEdit->setMaxLength(std::numeric_limits<int>::max());
    // What the user types or pastes stays one line of the message file and of
    // the log; a stored text set by the paint pass is shown as it is. The text
    // before each edit is followed whichever of the two signals comes first.
    struct t_edit_texts {
        QString previous, current;
    };
    auto texts = std::make_shared<t_edit_texts>(t_edit_texts{{}, MessageEdit->text()});
    connect(MessageEdit, &QLineEdit::textChanged, this, [texts](const QString& now) {
        texts->previous = std::exchange(texts->current, now);
    });
    connect(MessageEdit, &QLineEdit::textEdited, this, [this, texts](const QString& edited) {
        const QString& before = texts->current == edited ? texts->previous : texts->current;
        const std::string text = edited.toStdString();
        if (!messages::breaks_lines(text))
            return;
        const std::string entered = messages::one_line_edit(before.toStdString(), text);
        if (entered == text)
            return;
        const int cursor = MessageEdit->cursorPosition();
        MessageEdit->setText(qs(entered));
        MessageEdit->setCursorPosition(cursor);
    });

    DateTimePanel = new QFrame(ButtonPanel);
    DateTimePanel->setObjectName(QStringLiteral("DateTimePanel"));
    DateTimePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    DateTimePanel->setLineWidth(2);
    DateTimePanel->setGeometry(228, 28, date_time_panel_width, date_time_panel_height);
    const auto make_label = [this](const char* name, int left, const char* caption) {
        auto* label = new QLabel(QString::fromLatin1(caption), DateTimePanel);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(platform::design_font("Arial", -12));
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

QAction* TMainForm::add_item(QMenu* menu, const char* caption, QKeySequence shortcut,
                             void (TMainForm::*handler)())
{
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        menu_keys_.insert(shortcut);
    }
    connect(item, &QAction::triggered, this, [this, handler] { platform::guard(this, [&] { (this->*handler)(); }); });
    return item;
}

void TMainForm::build_menu()
{
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&File"));
    ViewItm = add_item(file_menu, "View &Log...", QKeySequence(Qt::CTRL | Qt::Key_L), &TMainForm::ViewItmClick);
    ExitItm = add_item(file_menu, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_X), &TMainForm::ExitItmClick);

    QMenu* level_menu = menuBar()->addMenu(QStringLiteral("&Level"));
    const struct {
        QAction** item;
        const char* caption;
        Qt::Key key;
    } levels[] = {{&YrItm, "&Year", Qt::Key_Y},
                  {&MthhItm, "&Month", Qt::Key_M},
                  {&DayItm, "&Day", Qt::Key_D},
                  {&HrItm, "&Hour", Qt::Key_H},
                  {&QtrhrItm, "&Qtr. Hour", Qt::Key_Q}};
    for (int tag = 0; tag < calendar::level_count; ++tag) {
        QAction* item = level_menu->addAction(QString::fromLatin1(levels[tag].caption));
        item->setShortcut(QKeySequence(Qt::CTRL | levels[tag].key));
        item->setShortcutContext(Qt::WindowShortcut);
        item->setData(tag);
        menu_keys_.insert(item->shortcut());
        connect(item, &QAction::triggered, this, [this, tag] { LevelItmClick(tag); });
        *levels[tag].item = item;
    }

    QMenu* options_menu = menuBar()->addMenu(QStringLiteral("&Options"));
    HintItm = add_item(options_menu, "&Hints", {}, &TMainForm::HintItmClick);
    HintItm->setCheckable(true);
    ZoomControlsItm = add_item(options_menu, "&Zoom Controls...", QKeySequence(Qt::CTRL | Qt::Key_Z),
                               &TMainForm::ZoomControlsItmClick);
    SetFontsItm = options_menu->addMenu(QStringLiteral("Set &Fonts..."));
    TitlesFontItm = add_item(SetFontsItm, "&Titles (Font and Color only)...", QKeySequence(Qt::CTRL | Qt::Key_T),
                             &TMainForm::TitlesFontItmClick);
    // Ctrl+M belongs to the Level menu's Month, the first item that has it; the
    // messages font only shows the key beside its caption. Shown as the item's
    // shortcut, in a context that never comes (the focus is never on the menu
    // bar), so that the caption a screen reader reads holds no key.
    MessagesFontItm = add_item(SetFontsItm, "&Messages...", {}, &TMainForm::MessagesFontItmClick);
    MessagesFontItm->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MessagesFontItm->setShortcutContext(Qt::WidgetShortcut);
    SetColrsItm = options_menu->addMenu(QStringLiteral("Set &Colors..."));
    BlocksItm = add_item(SetColrsItm, "&Blocks...", QKeySequence(Qt::CTRL | Qt::Key_B), &TMainForm::BlocksItmClick);
    CrossHairItm =
        add_item(SetColrsItm, "&Crosshair...", QKeySequence(Qt::CTRL | Qt::Key_C), &TMainForm::CrossHairItmClick);
    BackgroundItm =
        add_item(SetColrsItm, "Bac&kground...", QKeySequence(Qt::CTRL | Qt::Key_K), &TMainForm::BackgroundItmClick);
    GraphicsLevelItm = add_item(options_menu, "&Graphics...", QKeySequence(Qt::CTRL | Qt::Key_G),
                                &TMainForm::GraphicsLevelItmClick);
    ExpiryDays =
        add_item(options_menu, "&Expiry Days...", QKeySequence(Qt::CTRL | Qt::Key_E), &TMainForm::ExpiryDaysClick);
    RemindersItm = add_item(options_menu, "&Reminders...", {}, &TMainForm::RemindersItmClick);

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    TutorialItm = add_item(help_menu, "&Tutorial...", {}, &TMainForm::TutorialItmClick);
    IndexItm = add_item(help_menu, "&Index...", QKeySequence(Qt::Key_F1), &TMainForm::IndexItmClick);
    AboutItm = add_item(help_menu, "&About...", QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm::AboutItmClick);
}

void TMainForm::FormCreate()
{
    program_folder_ = platform::program_folder();
    settings_path_ = program_folder_ + "quillmer.ini";
    log_path_ = program_folder_ + "quillmer.log";
    message_path_ = program_folder_ + "quillmer.dat";
    backup_path_ = program_folder_ + "quillmer.bak";
    archive_path_ = program_folder_ + messages::archive_file_name;
    // Read once: a change of the clock setting takes effect at the next start.
    use_24_hr_clock_ = platform::system_uses_24_hr_clock();
    help_file_ = platform::own_file(program_folder_, "Quillmer.hlp");
    help_viewer_->set_help_file(help_file_);
    settings_ = settings::default_settings(program_folder_);
    session_ = std::make_unique<app::t_message_session>(*this, message_path_, archive_path_);
    session_->set_notice([this](const std::string& text) { show_notice(text); });
    sync_runner_ = new app::t_sync_runner(
        this, program_folder_,
        {[this] { return session_->list(); },
         [this](const auto& changes) {
             CalendarPaintBox->update();
             ViewItm->setEnabled(true);
             return app::apply_sync_changes(*session_, log_path_, changes);
         },
         [this](const std::string& text) { show_notice(text); }});
    notifier_ = app::make_notifier();
    reminders_ = std::make_unique<app::t_reminder_desk>(
        program_folder_ + reminders::given_file_name, *notifier_,
        app::t_reminder_desk::t_hooks{[this](const std::string& text) { show_notice(text); },
                                      [this](const calendar::t_block_key& key) { show_reminded_block(key); }});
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
    platform::guard(this, [&] {
        view = settings::load_settings(settings_path_, program_folder_, *window_adapter_, settings_);
        have_view = true;
    });
    // A moved program folder leaves the stored default bitmap's path stale.
    settings_.background_bitmap_file =
        settings::resolved_bitmap_file(settings_.background_bitmap_file, program_folder_);
    platform::guard(this, [&] { session_->open(backup_path_, settings_.expiry_days, platform::now()); });
    MessageEdit->move(message_edit_margin, MessageEdit->y());
    platform::guard(this, [&] {
        // A view that shows no calendar, or that the zoom could not have left,
        // opens as the default view.
        const QSize area = settled_paint_box_size();
        if (!have_view || !navigation::view_opens(view, settings_, area.width(), area.height()))
            view = settings::default_view(area.width(), area.height());
        block_mover_ = std::make_unique<navigation::t_block_mover>(settings_, view.pos_x, view.pos_y, view.size_x,
                                                                   view.size_y, view.cen_x, view.cen_y);
    });
    platform::guard(this, [&] {
        if (HintItm->isChecked())
            hinter_ = std::make_unique<settings::t_hinter>(hint_state_);
    });
    platform::guard(this, [&] { ViewItm->setEnabled(platform::file_exists(log_path_)); });
    platform::guard(this, [&] {
        if (session_->list())
            reminders_->open(*session_->list(), settings_, platform::now());
    });
    arm_present_timer();
}

// ---------------------------------------------------------------- resizing

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placement_->resized(event->size());
    platform::guard(this, [&] { FormResize(); });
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
    if (session_->closing() || asking_typed_text_) {
        // A second close while this one's box is open waits for its answer.
        event->ignore();
        return;
    }
    if (!settle_typed_text() || !session_->close()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
    FormDestroy();
}

bool TMainForm::settle_typed_text()
{
    // Taken before the question: a repaint behind the box would put the
    // block's own message back into the edit line.
    const QString typed = MessageEdit->text();
    const calendar::t_block_key key = centre_blk_key_;
    if (!session_->list())
        return true;
    // Against the list, not the last pass: text stored by an earlier answer
    // of this close is not asked about again.
    bool has_inner = false;
    std::string stored;
    session_->list()->find_mess(key.yr, key.mth, key.day, key.hr, key.qtr_hr, has_inner, stored);
    if (!app::typed_text_unconfirmed(MessageEdit->isVisible(), typed.toStdString(), qs(stored).toStdString()))
        return true;
    asking_typed_text_ = true;
    const auto answer = platform::ask_yes_no_cancel(this, app::store_typed_text_question(key));
    asking_typed_text_ = false;
    if (answer == platform::t_answer::cancel)
        return false;
    // A store that fails keeps the window, as a failed save does.
    return answer == platform::t_answer::no || platform::guard(this, [&] { enter_message(typed, key); });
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
    std::string report;
    int status = session_->end_quietly(report);
    if (block_mover_) {
        if (const auto failure = app::failure_of(
                [&] { settings::save_settings(settings_path_, *window_adapter_, settings_, *block_mover_); })) {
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
        platform::show_message(this, app::folder_unwritable_text(program_folder_.empty() ? "." : program_folder_));
}

void TMainForm::FormDestroy()
{
    sync_runner_->stop();
    platform::guard(this, [&] {
        if (block_mover_)
            settings::save_settings(settings_path_, *window_adapter_, settings_, *block_mover_);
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
    platform::guard(this, [&] {
        // One canvas for the window's life, drawing onto the paint box's
        // backing store or through an image: its fonts, texts and corner
        // pieces stay cached.
        QPainter painter(CalendarPaintBox);
        calendar::t_paint_result result;
        if (frame_probe_)
            frame_probe_->pass_begins();
        paint_canvas_->paint(painter, CalendarPaintBox->width(), CalendarPaintBox->height(),
                             CalendarPaintBox->devicePixelRatioF(), [&](platform::t_canvas& canvas) {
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
                                                                   notice_};
                                 result = calendar::paint_calendar(in, *block_mover_);
                             });
        if (frame_probe_)
            frame_probe_->pass_ends(ZoomTimer->isActive(), block_mover_->get_size_x());
        painter.end();
        YearLabel->setText(qs(result.centre.year_label));
        MonthLabel->setText(qs(result.centre.month_label));
        DayLabel->setText(qs(result.centre.day_label));
        HourLabel->setText(qs(result.centre.hour_label));
        app::lay_out_date_time_panel(*DateTimePanel, {HourLabel, DayLabel, MonthLabel, YearLabel});
        centre_date_time_panel();
        // A repaint for the present moment alone keeps what is being typed,
        // as long as it is typed for the same block.
        const bool keep_typed = present_repaint_ && result.centre.centre_blk_key == centre_blk_key_;
        centre_blk_key_ = result.centre.centre_blk_key;
        shown_message_ = result.centre.message;
        const QString message = qs(shown_message_);
        // Rewriting an unchanged text would only lose the caret and selection.
        if (!keep_typed && MessageEdit->text() != message)
            MessageEdit->setText(message);
        MessageEdit->setVisible(result.edit_visible);
        if (result.edit_visible && !CalendarPaintBox->chosen())
            MessageEdit->setFocus();
        accessibility_->centre_shown(centre_blk_key_, shown_message_, ZoomTimer->isActive());
    });
}

// ---------------------------------------------------------------- navigation

void TMainForm::start_zoom(bool zoom_in, bool level_jump)
{
    const int interval = block_mover_->init_zoom(zoom_in);
    ZoomTimer->setInterval(interval);
    if (level_jump)
        block_mover_->step_magnify();
    else
        navigation::zoom_step(*block_mover_);
}

void TMainForm::CalendarPaintBoxMouseDown(Qt::MouseButton button, bool ctrl, int x, int y)
{
    platform::guard(this, [&] {
        if (!block_mover_)
            return;
        const int dx = std::abs(x - CalendarPaintBox->width() / 2);
        const int dy = std::abs(y - CalendarPaintBox->height() / 2);
        const long distance = std::lround(std::sqrt(double(dx) * dx + double(dy) * dy));
        if (distance > calendar::centre_circle_radius) {
            block_mover_->click(x, y);
            return;
        }
        start_zoom(button == Qt::LeftButton, ctrl);
        ZoomTimer->start();
    });
}

void TMainForm::CalendarPaintBoxWheel(QPoint angle_delta, bool shift, bool ctrl)
{
    platform::guard(this, [&] {
        if (!block_mover_)
            return;
        const int along = wheel_along_.add(angle_delta.y());
        const int across = wheel_across_.add(angle_delta.x());
        // Notch by notch as the keys do: a zoom step from the base factor
        // afresh, or a level jump with Ctrl; Shift moves as the arrows do.
        // Up and left are positive.
        for (int n = 0; n < std::abs(along); ++n) {
            if (shift)
                FormKeyDown(along > 0 ? Qt::Key_Up : Qt::Key_Down, true, false);
            else
                start_zoom(along > 0, ctrl);
        }
        for (int n = 0; n < std::abs(across); ++n)
            FormKeyDown(across > 0 ? Qt::Key_Left : Qt::Key_Right, true, false);
        CalendarPaintBox->update();
    });
}

void TMainForm::ButtonMouseUp()
{
    platform::guard(this, [&] {
        ZoomTimer->stop();
        CalendarPaintBox->update();
    });
}

void TMainForm::ZoomTimerTimer()
{
    platform::guard(this, [&] {
        if (!block_mover_)
            return;
        navigation::zoom_step(*block_mover_);
        CalendarPaintBox->update();
    });
}

void TMainForm::show_notice(const std::string& text)
{
    notice_ = text;
    notice_timer_->start(notice_ms);
    CalendarPaintBox->update();
}

void TMainForm::arm_present_timer()
{
    // The next look at the clock, or the next reminder when it comes first.
    const platform::t_date_time now = platform::now();
    PresentTimer->start(std::min(app::ms_to_present_check(now), reminders_->ms_to_next(now).value_or(INT_MAX)));
}

void TMainForm::follow_reminders()
{
    if (session_->list())
        reminders_->follow(*session_->list(), settings_, platform::now());
    arm_present_timer();
}

void TMainForm::show_reminded_block(const calendar::t_block_key& key)
{
    platform::guard(this, [&] {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        if (block_mover_ &&
            navigation::centre_block(*block_mover_, key, platform::decode_date(platform::now()).year))
            CalendarPaintBox->update();
    });
}

void TMainForm::PresentTimerTimer()
{
    // Drawn at once, so that the flag covers this pass alone; a request of
    // the user's pending at the same moment is drawn in it as well.
    present_repaint_ = true;
    platform::guard(this, [&] { CalendarPaintBox->repaint(); });
    present_repaint_ = false;
    platform::guard(this, [&] { reminders_->check(platform::now()); });
    arm_present_timer();
}

void TMainForm::FormKeyDown(int key, bool shift, bool ctrl)
{
    if (!shift || !block_mover_)
        return;
    platform::guard(this, [&] {
        const double w = CalendarPaintBox->width();
        const double h = CalendarPaintBox->height();
        switch (key) {
        case Qt::Key_PageUp:
            start_zoom(true, ctrl);
            break;
        case Qt::Key_PageDown:
            start_zoom(false, ctrl);
            break;
        case Qt::Key_Left:
            block_mover_->click(w * 0.5 - w * shift_step, h * 0.5);
            break;
        case Qt::Key_Up:
            block_mover_->click(w * 0.5, h * 0.5 - h * shift_step);
            break;
        case Qt::Key_Right:
            block_mover_->click(w * 0.5 + w * shift_step, h * 0.5);
            break;
        case Qt::Key_Down:
            block_mover_->click(w * 0.5, h * 0.5 + h * shift_step);
            break;
        case Qt::Key_Home:
            if (ctrl)
                return;
            navigation::bring_present_to_middle(*block_mover_, centre_blk_key_, platform::now());
            break;
        default:
            return;
        }
        CalendarPaintBox->update();
    });
}

void TMainForm::LevelItmClick(int tag)
{
    platform::guard(this, [&] {
        if (!block_mover_)
            return;
        block_mover_->jump_magnify(tag);
        CalendarPaintBox->update();
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && watched == MessageEdit) {
        // The edit line would claim Ctrl+C, Ctrl+X and Ctrl+Z for itself; the
        // menu's commands come first.
        const auto* key_event = static_cast<QKeyEvent*>(event);
        const QKeySequence typed(key_event->keyCombination());
        if (menu_keys_.count(typed)) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key_event = static_cast<QKeyEvent*>(event);
        // A key the focused control ignores travels on to its parents; the
        // window looks at it once, where it first arrives.
        QWidget* receiver = qobject_cast<QWidget*>(watched);
        const bool first_delivery = receiver && receiver->window() == this &&
                                    (receiver == QApplication::focusWidget() ||
                                     (!QApplication::focusWidget() && receiver == this));
        if (first_delivery) {
            FormKeyDown(key_event->key(), key_event->modifiers() & Qt::ShiftModifier,
                        key_event->modifiers() & Qt::ControlModifier);
            // A hidden edit line may keep the focus when nothing else can take
            // it; it offers nothing to enter then.
            if (watched == MessageEdit && MessageEdit->isVisible())
                MessageEditKeyDown(key_event->key());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- messages

void TMainForm::MessageEditKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    platform::guard(this, [&] {
        enter_message(MessageEdit->text(), centre_blk_key_);
        CalendarPaintBox->update();
    });
}

void TMainForm::enter_message(const QString& typed, const calendar::t_block_key& key)
{
    // A stored text that is not valid UTF-8 shows with stand-in characters;
    // entered again unchanged, it keeps its own bytes.
    const std::string text = typed == qs(shown_message_) ? shown_message_ : typed.toStdString();
    if (!messages::enter_message(*session_->list(), key, text))
        return;  // no block at the centre: nothing to store or log
    note_change(text.empty());
    sync_runner_->user_changed();
    messages::note_entry(session_->unread(), key);
    ViewItm->setEnabled(true);
    messages::log_message(log_path_, key, text);
    follow_reminders();
}

void TMainForm::ViewItmClick()
{
    // The editor gets the path as one argument, never through a shell, so no
    // file name can change what is run.
    // The desktop's opener may start and only then find no program for the
    // file; it says so by its exit status, watched while the window runs on.
    const auto unable = [this] { platform::show_error(this, unable_to_run_editor); };
    if (!platform::start_text_editor(log_path_, this, unable))
        unable();
}

void TMainForm::ExpiryDaysClick()
{
    std::string text = std::to_string(settings_.expiry_days);
    // Cancel leaves with the days unchanged, also after a rejected entry.
    while (platform::input_query(this, messages::expiry_days_caption, messages::expiry_days_prompt, text)) {
        int32_t days = 0;
        if (messages::parse_expiry_days(text, days)) {
            settings_.expiry_days = days;
            return;
        }
        platform::show_message(this, messages::expiry_days_rejected);
    }
}

void TMainForm::RemindersItmClick()
{
    if (app::set_reminders(this, settings_))
        follow_reminders();
}

// ---------------------------------------------------------------- options

void TMainForm::HintItmClick()
{
    // The check item has already inverted its own mark when this runs.
    if (HintItm->isChecked())
        hinter_ = std::make_unique<settings::t_hinter>(hint_state_);
    else
        hinter_.reset();
    CalendarPaintBox->update();
}

void TMainForm::ZoomControlsItmClick()
{
    TZoomForm form(this, settings_);
    form.exec();
}

void TMainForm::repaint_if(bool confirmed)
{
    if (confirmed)
        CalendarPaintBox->update();
}

void TMainForm::TitlesFontItmClick() { repaint_if(settings::set_titles_font(this, *FontDialog, settings_)); }
void TMainForm::MessagesFontItmClick() { repaint_if(settings::set_messages_font(this, *FontDialog, settings_)); }
void TMainForm::BlocksItmClick() { repaint_if(settings::set_block_colour(this, *ColorDialog, settings_)); }
void TMainForm::CrossHairItmClick() { repaint_if(settings::set_crosshair_colour(this, *ColorDialog, settings_)); }
void TMainForm::BackgroundItmClick() { repaint_if(settings::set_background_colour(this, *ColorDialog, settings_)); }
void TMainForm::GraphicsLevelItmClick() { repaint_if(settings::set_graphics(this, settings_)); }

// ---------------------------------------------------------------- help

namespace {
constexpr const char* help_failed = "Unable to open Help file)";
}

void TMainForm::TutorialItmClick()
{
    if (!help_viewer_->help_command(platform::HELP_KEY, "Tutorial"))
        platform::show_message(this, help_failed);
}

void TMainForm::IndexItmClick()
{
    if (!help_viewer_->help_command(platform::HELP_CONTENTS, nullptr))
        platform::show_message(this, help_failed);
}

void TMainForm::AboutItmClick()
{
    TAboutForm form(this);
    form.exec();
}
