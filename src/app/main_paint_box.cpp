// The calendar area: it paints, reports presses and the wheel, and shows
// when the user gave it the keyboard.
#include "app/Main.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
// The outline the calendar area shows while it has the keyboard.
constexpr int focus_line_width = 2;
}  // namespace

TCalendarPaintBox::TCalendarPaintBox(TMainForm* form, QWidget* parent) : QWidget(parent), form_(form)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(false);
    // Tab only: a click navigates and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

void TCalendarPaintBox::paintEvent(QPaintEvent*)
{
    form_->CalendarPaintBoxPaint();
    outline_drawn_ = chosen();
    // Shown when the user put the keyboard here, not when it only fell here
    // as the edit line hid or the window opened. An outline only: a style's
    // focus frame may tint the whole area.
    if (chosen()) {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), focus_line_width));
        painter.setBrush(Qt::NoBrush);
        const double inset = focus_line_width / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
}

// QWidget's own focus handlers only repaint the widget, which would draw the
// whole calendar again: the outline decides instead.
void TCalendarPaintBox::focusInEvent(QFocusEvent* event)
{
    // Tab chooses the calendar while the edit line is there; when the edit
    // line hides with the focus, the focus falls here by Tab as well, but the
    // line is invisible by then. The window's activation and a closed menu
    // give back what was before.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        chosen_ = form_->MessageEdit && form_->MessageEdit->isVisible();
    else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        chosen_ = false;
    outline_may_change();
}

void TCalendarPaintBox::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        chosen_ = false;
    outline_may_change();
}

void TCalendarPaintBox::outline_may_change()
{
    if (chosen() != outline_drawn_)
        update();
}

void TCalendarPaintBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    form_->CalendarPaintBoxMouseDown(event->button(), event->modifiers() & Qt::ControlModifier, p.x(), p.y());
}

void TCalendarPaintBox::wheelEvent(QWheelEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    form_->CalendarPaintBoxWheel(event->angleDelta(), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
    event->accept();
}

void TCalendarPaintBox::mouseReleaseEvent(QMouseEvent*)
{
    // The press grabbed the mouse, so the release of the button that started
    // an auto-zoom arrives here even when it happens outside the paint box.
    form_->ButtonMouseUp();
}
