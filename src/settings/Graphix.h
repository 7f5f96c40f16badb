#pragma once
// The Graphics dialog: the bitmapped background and the graphics level.
#include <QDialog>

#include "widgets/dialogs.h"
#include "settings/settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class TGraphicsForm : public QDialog {
public:
    TGraphicsForm(QWidget* owner, settings::t_settings& settings);

    QGroupBox* BackgroundGroupBox;
    QCheckBox* BackgroundCheckBox;
    QPushButton* BackgroundButton;
    QLabel* BackgroundLabel;
    QGroupBox* GraphicsGroupBox;
    QLabel* Label1;
    QRadioButton* MinRadioButton;
    QRadioButton* TwoDRadioButton;
    QRadioButton* ThreeDRadioButton;
    QCheckBox* WeekNumbersCheckBox;
    QPushButton* OKBitBtn;
    QPushButton* BitBtn2;
    widgets::t_open_dialog BackBmpDialog;

    void FormShow();
    void BackgroundCheckBoxClick();
    void BackgroundButtonClick();
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A length in design units (120 pixels per inch) on this screen.
    int du(int design) const;

    settings::t_settings& settings_;
};
