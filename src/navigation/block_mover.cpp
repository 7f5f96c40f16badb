#include "navigation/block_mover.h"

#include <cmath>

#include "calendar/level.h"
#include "platform/rounding.h"

namespace navigation {

using calendar::level_size;

namespace {
constexpr double lower_limit_at_9 = 50;
constexpr double upper_limit_at_9 = 200000;
// A held zoom passes the upper limit with a last step of a factor below 3.5
// whatever the zoom settings (a zoom from the lower limit takes at most ten
// accelerating steps to get there), so every size the zoom reaches lies
// below this many times the upper limit.
constexpr double largest_overshoot = 4;

bool finite_view(double pos_x, double pos_y, double size_x, double size_y)
{
    return std::isfinite(pos_x) && std::isfinite(pos_y) && std::isfinite(size_x) && std::isfinite(size_y) &&
           size_x > 0 && size_y > 0;
}
}  // namespace

t_block_mover::t_block_mover(const settings::t_settings& settings, double pos_x, double pos_y,
                             double size_x, double size_y, double cen_x, double cen_y)
    : settings_(settings), pos_x_(pos_x), pos_y_(pos_y), size_x_(size_x), size_y_(size_y),
      cen_x_(platform::round_int(cen_x)), cen_y_(platform::round_int(cen_y))
{
}

bool t_block_mover::take(double pos_x, double pos_y, double size_x, double size_y)
{
    if (!finite_view(pos_x, pos_y, size_x, size_y))
        return false;
    pos_x_ = pos_x;
    pos_y_ = pos_y;
    size_x_ = size_x;
    size_y_ = size_y;
    return true;
}

double t_block_mover::lower_size_limit() const
{
    return lower_limit_at_9 * settings_.messages_font_size / 9;
}

double t_block_mover::upper_size_limit() const
{
    return upper_limit_at_9 * settings_.messages_font_size / 9;
}

void t_block_mover::click(double x, double y)
{
    take(pos_x_ + cen_x_ - x, pos_y_ + cen_y_ - y, size_x_, size_y_);
}

int t_block_mover::init_zoom(bool zoom_in)
{
    // Settings outside the dialog's 0..9 (a hand-edited file) are used clamped,
    // so the interval stays within 230..950 ms.
    const int r = settings::clamped_zoom_setting(settings_.zoom_frame_rate);
    const int m = settings::clamped_zoom_setting(settings_.zoom_magnification);
    const int a = settings::clamped_zoom_setting(settings_.zoom_acceleration);
    const int interval = platform::round_int((1 - 0.1 * r) * 800 + 150);
    zoom_base_factor_ = m * (1.0 / 9) * 0.6 + 1.2;
    zoom_factor_step_ = a * 0.1 * 0.2;
    zoom_factor_ = zoom_base_factor_;
    zoom_in_ = zoom_in;
    return interval;
}

void t_block_mover::jump_magnify(int level)
{
    const double new_size = level_size[level];
    const double ratio = new_size / size_x_;
    take(scaled_x(ratio), scaled_y(ratio), new_size, new_size);
}

void t_block_mover::step_magnify()
{
    const double old_size = size_x_;
    double new_size = size_x_;
    if (zoom_in_) {
        for (double s : level_size)
            if (s > size_x_) {
                new_size = s;
                break;
            }
    } else {
        for (double s : level_size)
            if (s < size_x_)
                new_size = s;
    }
    const double ratio = new_size / old_size;
    take(scaled_x(ratio), scaled_y(ratio), new_size, new_size);
}

void t_block_mover::magnify()
{
    const double f = zoom_in_ ? zoom_factor_ : 1 / zoom_factor_;
    double new_size = size_x_ * f;
    if (new_size < lower_size_limit())
        new_size = lower_size_limit();
    // The corner moves by the full factor even when the size was clamped.
    if (take(scaled_x(f), scaled_y(f), new_size, new_size))
        zoom_factor_ = zoom_factor_ + zoom_factor_step_;
}

bool t_block_mover::too_small() const { return size_x_ < lower_size_limit(); }
bool t_block_mover::too_big() const { return size_x_ > upper_size_limit(); }

void t_block_mover::set_centre(int32_t x, int32_t y)
{
    old_cen_x_ = cen_x_;
    old_cen_y_ = cen_y_;
    cen_x_ = x;
    cen_y_ = y;
    if (cen_x_ != old_cen_x_ || cen_y_ != old_cen_y_)
        take(pos_x_ + cen_x_ - old_cen_x_, pos_y_ + cen_y_ - old_cen_y_, size_x_, size_y_);
}

void zoom_step(t_block_mover& mover)
{
    if (mover.zooming_in()) {
        if (!mover.too_big())
            mover.magnify();
    } else if (!mover.too_small()) {
        mover.magnify();
    }
}

bool view_opens(const t_view& v, const settings::t_settings& settings, int area_w, int area_h)
{
    if (!view_is_usable(v))
        return false;
    // The limits of a mover on these settings.
    const t_block_mover limits(settings, 0, 0, 1, 1, 0, 0);
    const double lower = limits.lower_size_limit();
    const double upper = limits.upper_size_limit() * largest_overshoot;
    for (double size : {v.size_x, v.size_y})
        if (size < lower || size > upper)
            return false;
    // The first repaint moves the calendar with the centre, from the saved
    // one (as the mover rounds it) to the middle of the area.
    const double x = v.pos_x + (area_w / 2 - static_cast<double>(platform::round_int(v.cen_x)));
    const double y = v.pos_y + (area_h / 2 - static_cast<double>(platform::round_int(v.cen_y)));
    return x < area_w && x + v.size_x > 0 && y < area_h && y + v.size_y > 0;
}

t_view view_of(const t_block_mover& block_mover)
{
    t_view view;
    view.cen_x = block_mover.get_cen_x();
    view.cen_y = block_mover.get_cen_y();
    view.pos_x = block_mover.get_pos_x();
    view.pos_y = block_mover.get_pos_y();
    view.size_x = block_mover.get_size_x();
    view.size_y = block_mover.get_size_y();
    return view;
}

}  // namespace navigation
