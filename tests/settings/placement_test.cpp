// Where the main window opens: saved bounds brought onto the screens there
// are now, whatever numbers the settings file holds.
#include <gtest/gtest.h>

#include <climits>

#include "settings/placement.h"

QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

using settings::fit_placement;

const QSize min_outer(410, 171);
const QRect full_hd(0, 0, 1920, 1080);
// A second screen to the right of the first, a little lower.
const QRect second(1920, 200, 1280, 1024);

TEST(placement, a_placement_that_fits_stays_exactly_as_saved)
{
    const struct {
        const char* name;
        QRect saved;
        std::vector<QRect> screens;
    } rows[] = {
        {"inside the screen", {100, 80, 640, 480}, {full_hd}},
        {"the whole screen", {0, 0, 1920, 1080}, {full_hd}},
        {"partly off the left, title bar still there", {-500, 10, 640, 480}, {full_hd}},
        {"hanging off the bottom", {300, 1000, 640, 480}, {full_hd}},
        {"on the second screen", {2000, 400, 800, 600}, {full_hd, second}},
        {"across both screens", {1500, 300, 900, 600}, {full_hd, second}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fit_placement(r.saved.x(), r.saved.y(), r.saved.width(), r.saved.height(), r.screens, min_outer),
                  r.saved);
    }
}

TEST(placement, out_of_reach_or_too_large_is_brought_onto_a_screen)
{
    const struct {
        const char* name;
        int32_t x, y, w, h;
        std::vector<QRect> screens;
        QRect fitted;
    } rows[] = {
        {"an unplugged monitor's place: the primary's middle", 5000, 3000, 640, 480, {full_hd},
         {640, 300, 640, 480}},
        {"the second screen unplugged", 2000, 400, 800, 600, {full_hd}, {560, 240, 800, 600}},
        {"title bar above the screen", 100, -400, 640, 480, {full_hd}, {640, 300, 640, 480}},
        {"only a sliver of the title bar on the screen", 1900, 100, 640, 480, {full_hd}, {640, 300, 640, 480}},
        {"a size beyond the screen is cut to it", 100, 100, 100000, 100000, {full_hd}, {0, 0, 1920, 1080}},
        {"cut on one side only", 100, 100, 5000, 480, {full_hd}, {0, 100, 1920, 480}},
        {"the largest numbers", INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, {full_hd}, {0, 0, 1920, 1080}},
        {"the smallest numbers", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, {full_hd}, {755, 454, 410, 171}},
        {"huge left with a huge width", INT32_MAX, 10, INT32_MAX, 300, {full_hd}, {0, 390, 1920, 300}},
        {"a negative size takes the smallest", 100, 100, -5, 0, {full_hd}, {100, 100, 410, 171}},
        {"the available area of the second screen", 2100, 250, 3000, 3000, {full_hd, second},
         {1920, 200, 1280, 1024}},
        {"a screen smaller than the smallest window", 0, 0, 800, 600, {QRect(0, 0, 320, 120)}, {0, 0, 410, 171}},
        {"no screen at all", 5000, 5000, 640, 480, {}, {192, 144, 640, 480}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fit_placement(r.x, r.y, r.w, r.h, r.screens, min_outer), r.fitted);
    }
}

}  // namespace
