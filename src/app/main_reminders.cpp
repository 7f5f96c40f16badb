// The present moment and the reminders: the timer that repaints for the
// clock and checks the reminders, the notices in the hint line's place, and
// the Reminders command.
#include "app/Main.h"

#include <algorithm>
#include <climits>

#include <QTimer>

#include "app/dbus_notifier.h"
#include "app/reminders_dialog.h"
#include "calendar/block_time.h"
#include "navigation/block_place.h"
#include "navigation/present_block.h"
#include "platform/datetime.h"
#include "reminders/given_reminders.h"
#include "series/series_store.h"
#include "session/present_clock.h"
#include "session/reminder_desk.h"
#include "widgets/top_level.h"

namespace {
// How long a notice stands in the hint line's place.
constexpr int notice_ms = 10'000;
}  // namespace

void TMainForm::connect_reminders()
{
    notifier_ = app::make_notifier();
    reminders_ = std::make_unique<session::t_reminder_desk>(
        program_folder_ + reminders::given_file_name, *notifier_,
        session::t_reminder_desk::t_hooks{[this](const std::string& text) { show_notice(text); },
                                          [this](const calendar::t_block_key& key) { show_reminded_block(key); }});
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
    PresentTimer->start(std::min(session::ms_to_present_check(now), reminders_->ms_to_next(now).value_or(INT_MAX)));
}

void TMainForm::follow_reminders()
{
    if (session_->list())
        reminders_->follow(reminded_list(), settings_, platform::now());
    arm_present_timer();
}

void TMainForm::show_reminded_block(const calendar::t_block_key& key)
{
    widgets::guard(this, [&] {
        if (isMinimized())
            showNormal();
        raise();
        activateWindow();
        const int first_year = platform::decode_date(platform::now()).year;
        if (!block_mover_ || !navigation::block_middle(*block_mover_, key, first_year))
            return;
        // At the block's own level, as the Level menu's jump gives it: at the
        // size the window had, the block may be too small to show its text.
        block_mover_->jump_magnify(calendar::level_of(key));
        navigation::centre_block(*block_mover_, key, first_year);
        CalendarPaintBox->update();
    });
}

void TMainForm::PresentTimerTimer()
{
    // A new year moves the view's span, and the occurrences with it.
    widgets::guard(this, [&] {
        if (series_)
            series_->follow_time(platform::now());
    });
    widgets::guard(this, [&] { CalendarPaintBox->repaint(); });
    widgets::guard(this, [&] { reminders_->check(platform::now()); });
    arm_present_timer();
}

void TMainForm::RemindersItmClick()
{
    if (app::set_reminders(this, settings_))
        follow_reminders();
}
