// The other calendars' hooks into the window: a repaint when they change,
// their notices, and the companion command beside the program for refreshes.
#include "app/Main.h"

#include <QCoreApplication>

#include "app/calendars_runner.h"

void TMainForm::connect_calendars()
{
    const std::string tool = QCoreApplication::applicationDirPath().toStdString() + "/quillmere-messages";
    calendars_runner_ = new app::t_calendars_runner(
        this, program_folder_, tool,
        {[this] { CalendarPaintBox->update(); }, [this](const std::string& text) { show_notice(text); }});
}
