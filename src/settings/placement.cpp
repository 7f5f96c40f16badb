#include "settings/placement.h"

#include <algorithm>

namespace settings {

namespace {

// A screen to stand for none at all.
constexpr int fallback_width = 1024, fallback_height = 768;

struct t_box {
    int64_t x, y, w, h;
};

t_box box_of(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

int64_t overlap(int64_t a, int64_t a_len, int64_t b, int64_t b_len)
{
    return std::max<int64_t>(0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

bool title_on(const t_box& window, const t_box& screen)
{
    return overlap(window.x, window.w, screen.x, screen.w) >= std::min<int64_t>(title_grip_width, window.w) &&
           overlap(window.y, title_strip_height, screen.y, screen.h) >= title_grip_height;
}

// Cuts the length to the area's and, when it was cut, puts the window inside
// the area along that side.
void fit_side(int64_t& pos, int64_t& len, int64_t area_pos, int64_t area_len, int64_t min_len)
{
    const int64_t room = std::max(area_len, min_len);
    if (len <= room)
        return;
    len = room;
    pos = area_pos;
}

}  // namespace

QRect fit_placement(int32_t left, int32_t top, int32_t outer_width, int32_t outer_height,
                    const std::vector<QRect>& screens, QSize min_outer)
{
    t_box w{left, top, std::max<int64_t>(outer_width, min_outer.width()),
            std::max<int64_t>(outer_height, min_outer.height())};
    if (screens.empty())
        return fit_placement(left, top, outer_width, outer_height, {QRect(0, 0, fallback_width, fallback_height)},
                             min_outer);
    const auto on = std::find_if(screens.begin(), screens.end(),
                                 [&](const QRect& s) { return title_on(w, box_of(s)); });
    if (on != screens.end()) {
        const t_box area = box_of(*on);
        fit_side(w.x, w.w, area.x, area.w, min_outer.width());
        fit_side(w.y, w.h, area.y, area.h, min_outer.height());
    } else {
        // Out of reach: onto the primary screen, in its middle.
        const t_box area = box_of(screens.front());
        w.w = std::min(w.w, std::max<int64_t>(area.w, min_outer.width()));
        w.h = std::min(w.h, std::max<int64_t>(area.h, min_outer.height()));
        w.x = area.x + std::max<int64_t>(0, (area.w - w.w) / 2);
        w.y = area.y + std::max<int64_t>(0, (area.h - w.h) / 2);
    }
    return QRect(static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.w), static_cast<int>(w.h));
}

}  // namespace settings
