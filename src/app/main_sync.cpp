// The two-way sync's hooks into the window: the list it reads, the changes
// it brings in (drawn and logged), its notices.
#include "app/Main.h"

#include "app/sync_runner.h"

void TMainForm::connect_sync()
{
    sync_runner_ = new app::t_sync_runner(
        this, program_folder_,
        {[this] { return session_->list(); },
         [this](const auto& changes) {
             CalendarPaintBox->update();
             ViewItm->setEnabled(true);
             return app::apply_sync_changes(*session_, log_path_, changes);
         },
         [this](const std::string& text) { show_notice(text); }});
}
