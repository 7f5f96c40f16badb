#include "app/window_placement.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "widgets/dialog_place.h"
#include <QWidget>

namespace app {

namespace {

// After showing (or restoring), how long and how often the window looks for
// its frame to put its outer bounds right.
constexpr int placement_watch_ms = 3000;
constexpr int placement_poll_ms = 50;
// At a fractional scale a size comes back from the device pixels rounded, a
// logical pixel off what was asked.
constexpr int rounding_slack = 1;

bool about(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) <= rounding_slack && std::abs(a.y() - b.y()) <= rounding_slack &&
           std::abs(a.width() - b.width()) <= rounding_slack && std::abs(a.height() - b.height()) <= rounding_slack;
}

bool about(QSize a, QSize b)
{
    return about(QRect(QPoint(), a), QRect(QPoint(), b));
}

}  // namespace

t_window_placement::t_window_placement(QWidget& window, QSize min_outer) : window_(window), min_outer_(min_outer) {}

void t_window_placement::place_outer(const QRect& outer)
{
    wanted_outer_ = outer;
    normal_outer_ = outer;
    before_normal_outer_ = QRect();
    pending_ = true;
    // A top-level window's position is its frame's; its size is the inside's.
    const QSize frame = window_.frameGeometry().size() - window_.size();
    window_.move(outer.topLeft());
    placed_inner_ = outer.size() - frame;
    window_.resize(placed_inner_);
}

void t_window_placement::watch()
{
    if (!pending_)
        return;
    if (!timer_) {
        timer_ = new QTimer(&window_);
        timer_->setInterval(placement_poll_ms);
        QObject::connect(timer_, &QTimer::timeout, &window_, [this] { settle(); });
    }
    clock_.start();
    timer_->start();
    settle();
}

void t_window_placement::settle()
{
    // Before the window is shown Qt knows no frame, so the outer bounds were
    // set as the inside's. Once the window manager has framed the window, the
    // inside is made smaller by the frame; without a window manager there is
    // no frame and nothing to do.
    if (!pending_ || !window_.isVisible() || window_.windowState() != Qt::WindowNoState) {
        if (timer_)
            timer_->stop();
        return;
    }
    const QSize frame = window_.frameGeometry().size() - window_.size();
    if (!frame.isNull()) {
        window_.setMinimumSize(min_outer_.width() - frame.width(), min_outer_.height() - frame.height());
        if (about(window_.frameGeometry(), wanted_outer_)) {
            pending_ = false;
        } else {
            placed_inner_ = wanted_outer_.size() - frame;
            window_.resize(placed_inner_);
            window_.move(wanted_outer_.topLeft());
        }
    }
    if (clock_.elapsed() > placement_watch_ms)
        pending_ = false;
    if (!pending_)
        timer_->stop();
}

bool t_window_placement::fills_screen(const QRect& outer) const
{
    const QScreen* screen = window_.screen();
    if (!screen)
        return false;
    const QSize area = screen->availableGeometry().size();
    return outer.width() >= area.width() - rounding_slack && outer.height() >= area.height() - rounding_slack;
}

void t_window_placement::state_changed()
{
    // The window manager may report the maximised bounds a moment before the
    // state that goes with them: bounds that fill the screen, taken just as
    // the window is maximised, are not the normal ones.
    if ((window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) && before_normal_outer_.isValid() &&
        window_.frameGeometry() == normal_outer_ && fills_screen(normal_outer_))
        normal_outer_ = before_normal_outer_;
    if (window_.windowState() == Qt::WindowNoState && pending_)
        watch();
}

void t_window_placement::resized(QSize inner)
{
    // A window in its normal state resized by anyone but the placement
    // keeps that size: the placement's watch for the window manager's frame
    // must not undo it (with a frame that came late it did, within the
    // watch's seconds). Maximising and restoring are the window manager's
    // own and leave the watch on.
    if (pending_ && window_.windowState() == Qt::WindowNoState && !about(inner, placed_inner_))
        pending_ = false;
}

void t_window_placement::bounds_changed()
{
    // While the placement is still putting the frame right, the bounds it
    // was given stand for the normal ones.
    if (!pending_ && window_.isVisible() && window_.windowState() == Qt::WindowNoState &&
        window_.frameGeometry() != normal_outer_) {
        before_normal_outer_ = normal_outer_;
        normal_outer_ = window_.frameGeometry();
    }
}

std::vector<QRect> t_window_placement::available_areas()
{
    return widgets::available_areas();
}

}  // namespace app
