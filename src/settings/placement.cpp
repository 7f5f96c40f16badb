/*
 * Works out window positions as plain arithmetic on rectangles: the caller passes the screens'
 * areas, the primary's first. Saved bounds keep their place when the screens together cover them.
 * Otherwise, as for a dialog or a side window, the screen sharing the most area with the window or
 * its owner decides, and the primary stands in when none shares any. Rectangles become 64-bit
 * boxes first and are narrowed back to int only in the result.
 */
#include "settings/placement.h"

#include <algorithm>

namespace settings {

namespace {

// A screen to stand for none at all.
constexpr int fallback_width = 1024, fallback_height = 768;

// right() and bottom() lie one past the last pixel, unlike QRect's own, so touching boxes have
// equal edges.
struct t_box {
    int64_t x, y, w, h;
    int64_t right() const { return x + w; }
    int64_t bottom() const { return y + h; }
};

t_box box_of(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

int64_t overlap(int64_t a, int64_t a_len, int64_t b, int64_t b_len)
{
    // The floor of 0 matters: two negative gaps multiplied in shared_area would pass for a shared
    // area. 0..100 and 60..160 share 40.
    return std::max<int64_t>(0, std::min(a + a_len, b + b_len) - std::max(a, b));
}

int64_t shared_area(const t_box& a, const t_box& b)
{
    return overlap(a.x, a.w, b.x, b.w) * overlap(a.y, a.h, b.y, b.h);
}

bool covers(const t_box& area, int64_t x, int64_t y)
{
    return x >= area.x && x < area.right() && y >= area.y && y < area.bottom();
}

// Whether the union of the areas covers the whole window: the window is cut
// along every area's edges, and each piece must lie in some area.
bool within(const t_box& w, const std::vector<t_box>& areas)
{
    std::vector<int64_t> xs{w.x, w.right()}, ys{w.y, w.bottom()};
    for (const t_box& a : areas) {
        for (int64_t x : {a.x, a.right()})
            if (x > w.x && x < w.right())
                xs.push_back(x);
        for (int64_t y : {a.y, a.bottom()})
            if (y > w.y && y < w.bottom())
                ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            // Screens that share an edge give the same cut twice, and the piece between has no
            // size.
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1])
                continue;
            // No area's edge runs through a piece, so its top left corner answers for all of it. A
            // window at 1800..2200 over screens meeting at 1920 is tested at 1800 and at 1920,
            // which belongs to the second.
            if (std::none_of(areas.begin(), areas.end(), [&](const t_box& a) { return covers(a, xs[i], ys[j]); }))
                return false;
        }
    return true;
}

// The area that holds most of the window; none when no area holds any of it.
const t_box* holding_most(const t_box& w, const std::vector<t_box>& areas)
{
    const t_box* best = nullptr;
    int64_t best_area = 0;
    // Only a strictly larger share replaces the best, so on a tie the earlier screen wins.
    for (const t_box& a : areas)
        if (const int64_t shared = shared_area(w, a); shared > best_area) {
            best = &a;
            best_area = shared;
        }
    return best;
}

// Cuts the length to the area's (but not below the smallest) and puts the
// window inside the area along that side; a window larger than the area
// keeps its start on it.
void move_into(int64_t& pos, int64_t& len, int64_t area_pos, int64_t area_len, int64_t min_len)
{
    len = std::min(len, std::max(area_len, min_len));
    // The inner max keeps the upper limit from falling below the lower, which std::clamp requires.
    // In an area 0..1920, a window 800 wide at 1800 moves to 1120.
    pos = std::clamp(pos, area_pos, std::max(area_pos, area_pos + area_len - len));
}

}  // namespace

QRect fit_placement(int32_t left, int32_t top, int32_t outer_width, int32_t outer_height,
                    const std::vector<QRect>& screens, QSize min_outer)
{
    if (screens.empty())
        return fit_placement(left, top, outer_width, outer_height, {QRect(0, 0, fallback_width, fallback_height)},
                             min_outer);
    // Raised to the smallest size before the test, so that the window is judged at the size it
    // will open with.
    t_box w{left, top, std::max<int64_t>(outer_width, min_outer.width()),
            std::max<int64_t>(outer_height, min_outer.height())};
    std::vector<t_box> areas;
    for (const QRect& s : screens)
        areas.push_back(box_of(s));
    if (!within(w, areas)) {
        if (const t_box* area = holding_most(w, areas)) {
            move_into(w.x, w.w, area->x, area->w, min_outer.width());
            move_into(w.y, w.h, area->y, area->h, min_outer.height());
        } else {
            // Out of reach: onto the primary screen, in its middle.
            const t_box& primary = areas.front();
            w.w = std::min(w.w, std::max<int64_t>(primary.w, min_outer.width()));
            w.h = std::min(w.h, std::max<int64_t>(primary.h, min_outer.height()));
            w.x = primary.x + std::max<int64_t>(0, (primary.w - w.w) / 2);
            w.y = primary.y + std::max<int64_t>(0, (primary.h - w.h) / 2);
        }
    }
    return QRect(static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.w), static_cast<int>(w.h));
}

namespace {

t_box area_of_owner(const t_box& owner, const std::vector<QRect>& screens)
{
    std::vector<t_box> areas;
    for (const QRect& s : screens)
        areas.push_back(box_of(s));
    if (const t_box* area = holding_most(owner, areas))
        return *area;
    return areas.empty() ? t_box{0, 0, fallback_width, fallback_height} : areas.front();
}

}  // namespace

QRect beside_placement(const QRect& owner, int menu_bottom, QSize wanted, QSize minimum,
                       const std::vector<QRect>& screens)
{
    const t_box o = box_of(owner);
    const t_box area = area_of_owner(o, screens);
    const int64_t room_left = std::max<int64_t>(0, o.x - area.x);
    const int64_t room_right = std::max<int64_t>(0, area.right() - o.right());
    // Equal room on both sides goes to the right.
    const bool right = room_right >= room_left;
    const int64_t room = right ? room_right : room_left;
    t_box w{0, 0, std::min<int64_t>(wanted.width(), area.w), std::min<int64_t>(wanted.height(), area.h)};
    if (room >= minimum.width()) {
        // With an area of 0..1920 and an owner at 300..1300, the right has 620: a wanted 700 is
        // cut to 620 and starts at 1300.
        w.w = std::min(w.w, room);
        w.x = right ? o.right() : o.x - w.w;
        w.y = std::clamp(o.y, area.y, std::max(area.y, area.bottom() - w.h));
    } else {
        w.x = right ? area.right() - w.w : area.x;
        const int64_t below_top = std::clamp<int64_t>(menu_bottom, area.y, area.bottom());
        const int64_t below = area.bottom() - below_top;
        // An owner whose top is above the area leaves no room there, not a negative height.
        const int64_t above = std::clamp<int64_t>(o.y - area.y, 0, area.h);
        if (below >= above) {
            w.y = below_top;
            w.h = std::min(w.h, below);
        } else {
            w.h = std::min(w.h, above);
            w.y = o.y - w.h;
        }
    }
    return QRect(static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.w), static_cast<int>(w.h));
}

QPoint centred_placement(const QRect& owner, QSize dialog, const std::vector<QRect>& screens)
{
    const t_box o = box_of(owner);
    t_box d{o.x + (o.w - dialog.width()) / 2, o.y + (o.h - dialog.height()) / 2, dialog.width(), dialog.height()};
    std::vector<t_box> areas;
    for (const QRect& s : screens)
        areas.push_back(box_of(s));
    const t_box* area = holding_most(o, areas);
    if (!area && !areas.empty())
        area = &areas.front();
    // Without any screen the plain centre over the owner stands.
    if (area) {
        d.x = std::clamp(d.x, area->x, std::max(area->x, area->right() - d.w));
        d.y = std::clamp(d.y, area->y, std::max(area->y, area->bottom() - d.h));
    }
    return QPoint(static_cast<int>(d.x), static_cast<int>(d.y));
}

}  // namespace settings
