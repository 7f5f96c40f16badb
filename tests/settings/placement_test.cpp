// Where the main window opens: saved bounds brought onto the screens there
// are now, whatever numbers the settings file holds; where a dialog opens
// over the window.
#include <gtest/gtest.h>

#include <climits>

#include "settings/placement.h"

// GoogleTest finds PrintTo by the namespace of its argument, so it has to stand in the one QRect
// is in, which these macros open if Qt was built with one. A failed check then prints a rectangle
// as "100,80 640x480".
QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* out)
{
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace {

using settings::fit_placement;

// The smallest outer size of the window, which fit_placement does not go below.
const QSize min_outer(410, 171);
// Comes first in the lists of screens, and the first screen is the one taken as the primary.
const QRect full_hd(0, 0, 1920, 1080);
// A second screen to the right of the first, a little lower.
const QRect second(1920, 200, 1280, 1024);

// A window may stay if the screens together cover all of it, even if no single one does. In the
// last row the four screens hold 10000, 40000, 30000 and 120000 pixels of it, which add up to its
// 500 x 400 = 200000.
TEST(placement, a_placement_within_the_screens_stays_exactly_as_saved)
{
    const struct {
        const char* name;
        QRect saved;
        std::vector<QRect> screens;
    } rows[] = {
        {"inside the screen", {100, 80, 640, 480}, {full_hd}},
        {"the whole screen", {0, 0, 1920, 1080}, {full_hd}},
        {"touching the screen's bottom right corner", {1280, 600, 640, 480}, {full_hd}},
        {"on the second screen", {2000, 400, 800, 600}, {full_hd, second}},
        {"across both screens", {1500, 300, 900, 600}, {full_hd, second}},
        {"four screens in a square, the window over their common corner", {900, 700, 500, 400},
         {QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800), QRect(0, 800, 1000, 800),
          QRect(1000, 800, 1000, 800)}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(fit_placement(r.saved.x(), r.saved.y(), r.saved.width(), r.saved.height(), r.screens, min_outer),
                  r.saved);
    }
}

// The size is first brought between the smallest window and the screen, then the window is moved
// just far enough to lie on the screen that holds most of it. If no screen holds any of it, it
// goes to the middle of the primary: (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300 in the
// first row.
TEST(placement, out_of_reach_or_too_large_is_brought_onto_a_screen)
{
    const struct {
        const char* name;
        // Plain numbers instead of a QRect, which keeps its right and bottom edges and would
        // overflow while being built from INT32_MAX twice.
        int32_t x, y, w, h;
        std::vector<QRect> screens;
        QRect fitted;
    } rows[] = {
        {"an unplugged monitor's place: the primary's middle", 5000, 3000, 640, 480, {full_hd},
         {640, 300, 640, 480}},
        {"the second screen unplugged", 2000, 400, 800, 600, {full_hd}, {560, 240, 800, 600}},
        {"partly off the left: moved in, its size kept", -500, 10, 640, 480, {full_hd}, {0, 10, 640, 480}},
        {"hanging off the bottom", 300, 1000, 640, 480, {full_hd}, {300, 600, 640, 480}},
        {"title bar above the screen", 100, -400, 640, 480, {full_hd}, {100, 0, 640, 480}},
        {"only a sliver on the screen", 1900, 100, 640, 480, {full_hd}, {1280, 100, 640, 480}},
        {"saved at scale 1, opened at 2 (half the logical screen)", 480, 270, 960, 540, {QRect(0, 0, 960, 540)},
         {0, 0, 960, 540}},
        {"saved at scale 1, opened at 1.5", 480, 270, 960, 540, {QRect(0, 0, 1280, 720)}, {320, 180, 960, 540}},
        {"across both screens into the gap below the first", 1500, 900, 900, 400, {full_hd, second},
         {1920, 824, 900, 400}},
        {"three screens in an L, the window over the missing corner: the first that holds most", 900, 700,
         500, 400, {QRect(0, 0, 1000, 800), QRect(1000, 0, 1000, 800), QRect(0, 800, 1000, 800)},
         {1000, 400, 500, 400}},
        {"into the second screen, which holds most of it", 1800, 100, 900, 600, {full_hd, second},
         {1920, 200, 900, 600}},
        {"over the primary screen and off its bottom, no second screen below", 100, 800, 640, 480,
         {full_hd, second}, {100, 600, 640, 480}},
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
    // For the row with the gap below the first screen: that screen holds 420 x 180 pixels and the
    // second 480 x 324, so the second wins. The left edge moves to 1920 and the top to 200 + 1024
    // - 400 = 824.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Where the limits conflict, the smallest window wins over the screen: on 320 x 120 the
        // result is still 410 x 171, with its top left corner on the screen.
        EXPECT_EQ(fit_placement(r.x, r.y, r.w, r.h, r.screens, min_outer), r.fitted);
    }
}

// The dialog is centred first and then pushed onto the screen that holds most of the owner. An
// owner at -600 gives -600 + 250 = -350, which becomes 0. An owner on no screen is pushed in the
// same way, so its dialog ends in the corner of the primary at 1620, 880 and not in the middle.
TEST(placement, a_dialog_opens_centred_on_its_owner_and_on_the_owners_screen)
{
    const struct {
        const char* name;
        QRect owner;
        QSize dialog;
        std::vector<QRect> screens;
        QPoint at;
    } rows[] = {
        {"centred", {100, 100, 800, 600}, {300, 200}, {full_hd}, {350, 300}},
        {"an owner off the left: the dialog stays on the screen", {-600, 100, 800, 600}, {300, 200}, {full_hd},
         {0, 300}},
        {"an owner off the bottom right", {1700, 1000, 800, 600}, {300, 200}, {full_hd}, {1620, 880}},
        {"an owner on the second screen", {2400, 600, 800, 600}, {300, 200}, {full_hd, second}, {2650, 800}},
        {"an owner across both screens stays on the one holding most", {1700, 300, 800, 400}, {400, 300},
         {full_hd, second}, {1920, 350}},
        {"a dialog larger than the screen keeps its top left on it", {0, 0, 640, 480}, {2000, 1200}, {full_hd},
         {0, 0}},
        {"an owner on no screen: the primary", {5000, 5000, 640, 480}, {300, 200}, {full_hd}, {1620, 880}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(settings::centred_placement(r.owner, r.dialog, r.screens), r.at);
    }
}

TEST(placement, the_help_opens_beside_its_owner_on_the_side_with_more_room_and_never_over_its_menus)
{
    // The help takes the wanted size if there is room and may shrink towards the minimum. Beside
    // an owner that ends at 1450 there are 470 pixels left, less than 600 but more than 360, so it
    // opens there 470 wide.
    const QSize wanted{600, 520}, minimum{360, 240};
    const struct {
        const char* name;
        QRect owner;
        // A y position on the screen, not a height: an owner at y 50 with 90 here has 40 pixels of
        // title and menus, the strip that the last check keeps free.
        int menu_bottom;
        std::vector<QRect> screens;
        QRect at;
    } rows[] = {
        {"room on the right", {100, 50, 800, 600}, 90, {full_hd}, {900, 50, 600, 520}},
        {"more room on the left", {1000, 200, 800, 600}, 240, {full_hd}, {400, 200, 600, 520}},
        {"narrower room: as wide as it is", {150, 30, 1300, 600}, 70, {full_hd}, {1450, 30, 470, 520}},
        {"low on the screen: moved up to stay on it", {100, 700, 800, 370}, 740, {full_hd}, {900, 560, 600, 520}},
        {"no room beside: over the window, below its menus", {0, 0, 1920, 1080}, 45, {full_hd},
         {1320, 45, 600, 520}},
        {"no room, the window low: above it", {100, 800, 1800, 280}, 840, {full_hd}, {0, 280, 600, 520}},
        {"a short screen: no taller than the room below the menus", {0, 0, 1920, 500}, 45, {{0, 0, 1920, 500}},
         {1320, 45, 600, 455}},
        {"on the owner's screen of two, and on it", {2000, 100, 800, 600}, 140, {full_hd, second},
         {2800, 200, 400, 520}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // With no room on either side the help lies over the owner, starting at menu_bottom, and
        // its height is cut to what remains: 500 - 45 = 455 on the short screen. An owner low on
        // the screen has it above instead, at 800 - 520 = 280.
        const QRect at = settings::beside_placement(r.owner, r.menu_bottom, wanted, minimum, r.screens);
        EXPECT_EQ(at, r.at);
        // Never over the menu bar, whatever else.
        EXPECT_FALSE(at.intersects(QRect(r.owner.x(), r.owner.y(), r.owner.width(), r.menu_bottom - r.owner.y())));
    }
}

}  // namespace
