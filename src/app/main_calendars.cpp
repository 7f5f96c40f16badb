// The other calendars' hooks into the window: a repaint when they change,
// their notices, the companion command beside the program for refreshes, and
// Options > Calendars.
#include "app/Main.h"

#include <QCoreApplication>

#include "app/calendars_dialog.h"
#include "session/calendars_runner.h"
#include "platform/datetime.h"
#include "session/reminder_desk.h"
#include "widgets/top_level.h"

void TMainForm::connect_calendars()
{
    const std::string tool = QCoreApplication::applicationDirPath().toStdString() + "/quillmere-messages";
    calendars_runner_ = new session::t_calendars_runner(
        this, program_folder_, tool,
        {[this] { calendars_changed(); }, [this](const std::string& text) { show_notice(text); }});
}

void TMainForm::CalendarsItmClick() { app::edit_calendars(this, *calendars_runner_, *ColorDialog); }

// New calendars to draw, and their reminders to follow.
void TMainForm::calendars_changed()
{
    CalendarPaintBox->update();
    widgets::guard(this, [&] {
        reminders_->follow_calendars(calendars_runner_->set(), settings_, platform::now());
        arm_present_timer();
    });
}
