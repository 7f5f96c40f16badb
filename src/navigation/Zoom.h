#pragma once
// The Zoom Controls dialog: frame rate, magnification and acceleration of
// the auto-zoom, each on a scroll bar from 0 to 9. Made at each use, run with
// exec() and deleted by the caller; only OK stores anything.
#include <QDialog>

#include "settings/settings.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;

class TZoomForm : public QDialog {
public:
    TZoomForm(QWidget* owner, settings::t_settings& settings);

    QGroupBox* GroupBox1;
    QLabel* FrameRateLabel;
    QScrollBar* FrameRateScrollBar;
    QLabel* MinLabel1;
    QLabel* MaxLabel1;
    QLabel* MagnificationLabel;
    QScrollBar* MagnificationScrollBar;
    QLabel* MinLabel2;
    QLabel* MaxLabel2;
    QLabel* AccelerationLabel;
    QScrollBar* AccelerationScrollBar;
    QLabel* MinLabel3;
    QLabel* MaxLabel3;
    QLabel* Label1;
    QPushButton* OKBitBtn;
    QPushButton* BitBtn2;

    void FormShow();
    void OKBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    settings::t_settings& settings_;
};
