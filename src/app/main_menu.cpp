// The menu: its items and shortcuts, and the commands of File, Options and
// Help that open a dialog or the log.
#include "app/Main.h"

#include <QAction>
#include <QMenuBar>

#include "app/appearance_commands.h"
#include "session/sync_runner.h"
#include "calendar/level.h"
#include "messages/message_entry.h"
#include "navigation/Zoom.h"
#include "platform/session_files.h"
#include "settings/About.h"
#include "widgets/dialogs.h"
#include "widgets/help_viewer.h"
#include "widgets/top_level.h"

namespace {
constexpr const char* unable_to_run_editor = "Unable to run NotePad";
constexpr const char* help_failed = "Unable to open Help file)";
}  // namespace

QAction* TMainForm::add_item(QMenu* menu, const char* caption, QKeySequence shortcut,
                             void (TMainForm::*handler)())
{
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    if (!shortcut.isEmpty()) {
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WindowShortcut);
        menu_keys_.insert(shortcut);
    }
    connect(item, &QAction::triggered, this, [this, handler] { widgets::guard(this, [&] { (this->*handler)(); }); });
    return item;
}

void TMainForm::build_menu()
{
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("&File"));
    ViewItm = add_item(file_menu, "View &Log...", QKeySequence(Qt::CTRL | Qt::Key_L), &TMainForm::ViewItmClick);
    ImportItm = add_item(file_menu, "&Import...", {}, &TMainForm::ImportItmClick);
    ExportItm = add_item(file_menu, "&Export...", {}, &TMainForm::ExportItmClick);
    SyncNowItm = add_item(file_menu, "Sync &Now", {}, &TMainForm::SyncNowItmClick);
    // Greyed while no sync is set up; the command may set one up while the window runs.
    connect(file_menu, &QMenu::aboutToShow, this,
            [this] { SyncNowItm->setEnabled(sync_runner_ != nullptr && sync_runner_->configured()); });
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

    // Between Level and Options: what is done with the messages themselves.
    QMenu* message_menu = menuBar()->addMenu(QStringLiteral("&Message"));
    FindItm = add_item(message_menu, "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F), &TMainForm::FindItmClick);
    FindNextItm = add_item(message_menu, "Find &Next", QKeySequence(Qt::Key_F3), &TMainForm::FindNextItmClick);
    FindPrevItm = add_item(message_menu, "Find &Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
                           &TMainForm::FindPrevItmClick);
    RepeatItm = add_item(message_menu, "&Repeat...", QKeySequence(Qt::CTRL | Qt::Key_R), &TMainForm::RepeatItmClick);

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
    HighlightItm = add_item(SetColrsItm, "&Highlight...", {}, &TMainForm::HighlightItmClick);
    GraphicsLevelItm = add_item(options_menu, "&Graphics...", QKeySequence(Qt::CTRL | Qt::Key_G),
                                &TMainForm::GraphicsLevelItmClick);
    ExpiryDays =
        add_item(options_menu, "&Expiry Days...", QKeySequence(Qt::CTRL | Qt::Key_E), &TMainForm::ExpiryDaysClick);
    RemindersItm = add_item(options_menu, "&Reminders...", {}, &TMainForm::RemindersItmClick);
    CalendarsItm = add_item(options_menu, "Ca&lendars...", {}, &TMainForm::CalendarsItmClick);

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("&Help"));
    TutorialItm = add_item(help_menu, "&Tutorial...", {}, &TMainForm::TutorialItmClick);
    IndexItm = add_item(help_menu, "&Index...", QKeySequence(Qt::Key_F1), &TMainForm::IndexItmClick);
    AboutItm = add_item(help_menu, "&About...", QKeySequence(Qt::CTRL | Qt::Key_A), &TMainForm::AboutItmClick);
}

void TMainForm::ViewItmClick()
{
    // The editor gets the path as one argument, never through a shell, so no
    // file name can change what is run.
    // The desktop's opener may start and only then find no program for the
    // file; it says so by its exit status, watched while the window runs on.
    const auto unable = [this] { widgets::show_error(this, unable_to_run_editor); };
    if (!widgets::start_text_editor(log_path_, this, unable))
        unable();
}

void TMainForm::ExpiryDaysClick()
{
    std::string text = std::to_string(settings_.expiry_days);
    // Cancel leaves with the days unchanged, also after a rejected entry.
    while (widgets::input_query(this, messages::expiry_days_caption, messages::expiry_days_prompt, text)) {
        int32_t days = 0;
        if (messages::parse_expiry_days(text, days)) {
            settings_.expiry_days = days;
            return;
        }
        widgets::show_message(this, messages::expiry_days_rejected);
    }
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

void TMainForm::TitlesFontItmClick() { repaint_if(app::set_titles_font(this, *FontDialog, settings_)); }
void TMainForm::MessagesFontItmClick() { repaint_if(app::set_messages_font(this, *FontDialog, settings_)); }
void TMainForm::BlocksItmClick() { repaint_if(app::set_block_colour(this, *ColorDialog, settings_)); }
void TMainForm::CrossHairItmClick() { repaint_if(app::set_crosshair_colour(this, *ColorDialog, settings_)); }
void TMainForm::BackgroundItmClick() { repaint_if(app::set_background_colour(this, *ColorDialog, settings_)); }
void TMainForm::HighlightItmClick() { repaint_if(app::set_highlight_colour(this, *ColorDialog, settings_)); }
void TMainForm::GraphicsLevelItmClick() { repaint_if(app::set_graphics(this, settings_)); }

// ---------------------------------------------------------------- help

void TMainForm::TutorialItmClick()
{
    if (!help_viewer_->help_command(widgets::HELP_KEY, "Tutorial"))
        widgets::show_message(this, help_failed);
}

void TMainForm::IndexItmClick()
{
    if (!help_viewer_->help_command(widgets::HELP_CONTENTS, nullptr))
        widgets::show_message(this, help_failed);
}

void TMainForm::AboutItmClick()
{
    TAboutForm form(this);
    form.exec();
}
