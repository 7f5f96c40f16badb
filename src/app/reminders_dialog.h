#pragma once
// Options > Reminders...: whether the desktop reminds of messages, and how
// many minutes before an hour or quarter-hour begins.
#include <QDialog>

#include "settings/settings.h"

class QCheckBox;
class QSpinBox;

class TRemindersForm : public QDialog {
public:
    TRemindersForm(QWidget* owner, const settings::t_settings& settings);

    QCheckBox* OnCheckBox = nullptr;
    QSpinBox* MinutesSpinBox = nullptr;

    // The settings with the dialog's choice.
    void apply(settings::t_settings& settings) const;
};

namespace app {
// Shows the dialog; true when OK changed the settings.
bool set_reminders(QWidget* owner, settings::t_settings& settings);
}  // namespace app
