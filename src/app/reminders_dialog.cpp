/*
 * Shows the reminder choice as a modal dialog and carries it back into the settings. The
 * constructor copies the current settings into the two widgets, and the caller's settings stay
 * untouched until OK closes the dialog and apply() reads the widgets. Cancel leaves them as they
 * were.
 */
#include "app/reminders_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "reminders/reminder_rules.h"

TRemindersForm::TRemindersForm(QWidget* owner, const settings::t_settings& s) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Reminders"));
    setObjectName(QStringLiteral("RemindersForm"));
    auto* layout = new QVBoxLayout(this);

    OnCheckBox = new QCheckBox(QStringLiteral("&Remind me of messages on the desktop"), this);
    OnCheckBox->setObjectName(QStringLiteral("OnCheckBox"));
    OnCheckBox->setChecked(s.reminders_on);
    layout->addWidget(OnCheckBox);

    auto* form = new QFormLayout;
    MinutesSpinBox = new QSpinBox(this);
    MinutesSpinBox->setObjectName(QStringLiteral("MinutesSpinBox"));
    // The range comes before the value because a spin box clamps to the range it has at that
    // moment. A stored number above the maximum shows as the maximum, and OK then writes that one
    // back.
    MinutesSpinBox->setRange(0, reminders::max_minutes_before);
    MinutesSpinBox->setValue(s.reminder_minutes_before);
    // toggled fires only on a change, so the first state is set by hand.
    MinutesSpinBox->setEnabled(s.reminders_on);
    form->addRow(QStringLiteral("&Minutes before an hour or quarter-hour:"), MinutesSpinBox);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("A day's messages are reminded when the day begins."), this));
    connect(OnCheckBox, &QCheckBox::toggled, MinutesSpinBox, &QWidget::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TRemindersForm::apply(settings::t_settings& s) const
{
    s.reminders_on = OnCheckBox->isChecked();
    // Written even while reminders are off, so the number is there when they are turned on again.
    s.reminder_minutes_before = MinutesSpinBox->value();
}

namespace app {

bool set_reminders(QWidget* owner, settings::t_settings& s)
{
    TRemindersForm form(owner, s);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.apply(s);
    return true;
}

}  // namespace app
