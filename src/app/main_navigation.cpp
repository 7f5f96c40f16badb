// Moving and zooming the calendar: the presses, the wheel, the zoom timer,
// the Shift keys and the Level menu.
#include "app/Main.h"

#include <cmath>
#include <cstdlib>

#include <QTimer>

#include "session/calendars_runner.h"
#include "calendar/paint.h"
#include "canvas/qt_canvas.h"
#include "navigation/block_mover.h"
#include "navigation/present_block.h"
#include "platform/datetime.h"
#include "widgets/top_level.h"

namespace {
// Shift+arrows move by a fifth of the paint box.
constexpr double shift_step = 0.2;
}  // namespace

void TMainForm::start_zoom(bool zoom_in, bool level_jump)
{
    const int interval = block_mover_->init_zoom(zoom_in);
    ZoomTimer->setInterval(interval);
    if (level_jump)
        block_mover_->step_magnify();
    else
        navigation::zoom_step(*block_mover_);
    zoom_stepped_ = true;
}

void TMainForm::prepare_next_step()
{
    widgets::guard(this, [&] {
        if (!block_mover_ || !session_->list() || CalendarPaintBox->devicePixelRatioF() != 1.0)
            return;  // on a scaled screen QPainter draws the texts: no masks to make
        navigation::t_block_mover next = *block_mover_;
        navigation::zoom_step(next);
        if (next.get_size_x() == block_mover_->get_size_x() && next.get_pos_x() == block_mover_->get_pos_x())
            return;
        const int w = CalendarPaintBox->width(), h = CalendarPaintBox->height();
        paint_canvas_->prepare(h, [&](canvas::t_canvas& canvas) {
            // No hint rotator: the step's pass moves the hints on, not this.
            const calendar::t_paint_inputs in{canvas,
                                              settings_,
                                              *session_->list(),
                                              w,
                                              h,
                                              w + 2,
                                              h + 2,
                                              use_24_hr_clock_,
                                              ZoomTimer->isActive(),
                                              nullptr,
                                              notice_,
                                              &calendars_runner_->shown(),
                                              occurrence_texts()};
            calendar::paint_calendar(in, next);
        });
        prepared_step_ = t_prepared_step{next.get_size_x(), next.get_pos_x(), next.get_pos_y()};
    });
}

void TMainForm::prepare_next_step_soon()
{
    QTimer::singleShot(0, this, [this] { prepare_next_step(); });
}

void TMainForm::CalendarPaintBoxMouseDown(Qt::MouseButton button, bool ctrl, int x, int y)
{
    widgets::guard(this, [&] {
        if (!block_mover_)
            return;
        const int dx = std::abs(x - CalendarPaintBox->width() / 2);
        const int dy = std::abs(y - CalendarPaintBox->height() / 2);
        const long distance = std::lround(std::sqrt(double(dx) * dx + double(dy) * dy));
        if (distance > calendar::centre_circle_radius) {
            block_mover_->click(x, y);
            return;
        }
        start_zoom(button == Qt::LeftButton, ctrl);
        ZoomTimer->start();
        // The press's own step is first shown by the first tick's pass, which
        // draws the step after it: that pass is prepared now, as every later
        // tick's is after the pass before it. The press itself draws nothing.
        prepare_next_step_soon();
    });
}

void TMainForm::CalendarPaintBoxWheel(QPoint angle_delta, bool shift, bool ctrl)
{
    widgets::guard(this, [&] {
        if (!block_mover_)
            return;
        const int along = wheel_along_.add(angle_delta.y());
        const int across = wheel_across_.add(angle_delta.x());
        // Notch by notch as the keys do: a zoom step from the base factor
        // afresh, or a level jump with Ctrl; Shift moves as the arrows do.
        // Up and left are positive.
        for (int n = 0; n < std::abs(along); ++n) {
            if (shift)
                FormKeyDown(along > 0 ? Qt::Key_Up : Qt::Key_Down, true, false);
            else
                start_zoom(along > 0, ctrl);
        }
        for (int n = 0; n < std::abs(across); ++n)
            FormKeyDown(across > 0 ? Qt::Key_Left : Qt::Key_Right, true, false);
        CalendarPaintBox->update();
    });
}

void TMainForm::ButtonMouseUp()
{
    widgets::guard(this, [&] {
        ZoomTimer->stop();
        CalendarPaintBox->update();
    });
}

void TMainForm::ZoomTimerTimer()
{
    widgets::guard(this, [&] {
        if (!block_mover_)
            return;
        const double x = block_mover_->get_pos_x(), y = block_mover_->get_pos_y();
        const double w = block_mover_->get_size_x(), h = block_mover_->get_size_y();
        navigation::zoom_step(*block_mover_);
        // At a size limit the step changes nothing: the calendar shown stays.
        if (block_mover_->get_pos_x() != x || block_mover_->get_pos_y() != y || block_mover_->get_size_x() != w ||
            block_mover_->get_size_y() != h) {
            zoom_stepped_ = true;
            CalendarPaintBox->update();
        }
    });
}

void TMainForm::FormKeyDown(int key, bool shift, bool ctrl)
{
    if (!shift || !block_mover_)
        return;
    widgets::guard(this, [&] {
        const double w = CalendarPaintBox->width();
        const double h = CalendarPaintBox->height();
        switch (key) {
        case Qt::Key_PageUp:
            start_zoom(true, ctrl);
            break;
        case Qt::Key_PageDown:
            start_zoom(false, ctrl);
            break;
        case Qt::Key_Left:
            block_mover_->click(w * 0.5 - w * shift_step, h * 0.5);
            break;
        case Qt::Key_Up:
            block_mover_->click(w * 0.5, h * 0.5 - h * shift_step);
            break;
        case Qt::Key_Right:
            block_mover_->click(w * 0.5 + w * shift_step, h * 0.5);
            break;
        case Qt::Key_Down:
            block_mover_->click(w * 0.5, h * 0.5 + h * shift_step);
            break;
        case Qt::Key_Home:
            if (ctrl)
                return;
            navigation::bring_present_to_middle(*block_mover_, settings_.messages_font_size, platform::now());
            break;
        default:
            return;
        }
        CalendarPaintBox->update();
    });
}

void TMainForm::LevelItmClick(int tag)
{
    widgets::guard(this, [&] {
        if (!block_mover_)
            return;
        block_mover_->jump_magnify(tag);
        CalendarPaintBox->update();
    });
}
