#include "navigation/Zoom.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>

#include "widgets/dialogs.h"
#include "widgets/icon.h"
#include "widgets/dialog_place.h"

namespace {

constexpr int zoom_min = 0;
constexpr int zoom_max = 9;
// A click beside the thumb moves it this far.
constexpr int zoom_large_change = 2;

QLabel* label(const char* text, QWidget* parent, int left, int top)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(left, top);
    l->adjustSize();
    return l;
}

QLabel* heading(const char* text, QWidget* parent, int left, int top, int width, int height)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setFont(widgets::design_font("Arial", -12));
    l->setGeometry(left, top, width, height);
    return l;
}

// The keyboard of a classic horizontal scroll bar: Right, Down and Page Down
// move towards Max, Left, Up and Page Up towards Min, Home and End to the
// ends. Qt's own bar inverts the arrow keys of horizontal bars against their
// page keys.
class t_zoom_scroll_bar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            QScrollBar::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
        case Qt::Key_Left:
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
        case Qt::Key_Home: triggerAction(SliderToMinimum); break;
        case Qt::Key_End: triggerAction(SliderToMaximum); break;
        default: QScrollBar::keyPressEvent(event); return;
        }
        event->accept();
    }
};

QScrollBar* bar(QWidget* parent, int top)
{
    auto* b = new t_zoom_scroll_bar(Qt::Horizontal, parent);
    b->setGeometry(40, top, 200, 21);
    b->setSingleStep(1);
    b->setPageStep(zoom_large_change);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

}  // namespace

TZoomForm::TZoomForm(QWidget* owner, settings::t_settings& settings)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      settings_(settings)
{
    setObjectName(QStringLiteral("ZoomForm"));
    setWindowTitle(QStringLiteral("Zoom Controls"));
    setFont(widgets::design_font("MS Sans Serif", -11));
    setFixedSize(285, 231);
    // Over the main window, where the user looks, not at a fixed place.
    widgets::open_over_owner(*this);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setGeometry(0, 0, 285, 201);

    FrameRateLabel = heading("* Frame Rate", GroupBox1, 100, 8, 73, 15);
    FrameRateScrollBar = bar(GroupBox1, 28);
    MinLabel1 = label("Min", GroupBox1, 8, 32);
    MaxLabel1 = label("Max", GroupBox1, 252, 32);

    MagnificationLabel = heading("Magnification", GroupBox1, 104, 64, 72, 15);
    MagnificationScrollBar = bar(GroupBox1, 84);
    MinLabel2 = label("Min", GroupBox1, 8, 88);
    MaxLabel2 = label("Max", GroupBox1, 252, 88);

    AccelerationLabel = heading("* Acceleration", GroupBox1, 96, 120, 75, 15);
    AccelerationScrollBar = bar(GroupBox1, 140);
    MinLabel3 = label("Min", GroupBox1, 8, 144);
    MaxLabel3 = label("Max", GroupBox1, 252, 144);

    Label1 = new QLabel(QStringLiteral("*  These affect auto-zooming (when you hold down the mouse button)"), GroupBox1);
    Label1->setGeometry(4, 172, 269, 25);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);

    OKBitBtn = new QPushButton(widgets::ok_glyph(), QStringLiteral("&OK"), this);
    OKBitBtn->setGeometry(0, 204, 75, 25);
    OKBitBtn->setDefault(true);
    BitBtn2 = new QPushButton(widgets::cancel_glyph(), QStringLiteral("&Cancel"), this);
    BitBtn2->setGeometry(80, 204, 75, 25);

    // OK, Cancel, then the three bars inside the group box, top to bottom.
    setTabOrder(OKBitBtn, BitBtn2);
    setTabOrder(BitBtn2, FrameRateScrollBar);
    setTabOrder(FrameRateScrollBar, MagnificationScrollBar);
    setTabOrder(MagnificationScrollBar, AccelerationScrollBar);

    connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TZoomForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TZoomForm::FormShow()
{
    QScrollBar* const bars[] = {FrameRateScrollBar, MagnificationScrollBar, AccelerationScrollBar};
    // Max before Min, so the range never passes through Min > Max; the bar
    // clamps each position into the range, so an out-of-range setting from
    // the file shows at the nearer end.
    for (auto* b : bars)
        b->setMaximum(zoom_max);
    for (auto* b : bars)
        b->setMinimum(zoom_min);
    FrameRateScrollBar->setValue(settings_.zoom_frame_rate);
    MagnificationScrollBar->setValue(settings_.zoom_magnification);
    AccelerationScrollBar->setValue(settings_.zoom_acceleration);
    FrameRateScrollBar->setFocus();
}

void TZoomForm::OKBitBtnClick()
{
    settings_.zoom_frame_rate = FrameRateScrollBar->value();
    settings_.zoom_magnification = MagnificationScrollBar->value();
    settings_.zoom_acceleration = AccelerationScrollBar->value();
    accept();
}
