/*
 * Runs the calendar's display pass on a canvas that records the drawing calls, and checks those
 * calls, the result and the mover instead of pixels. t_paint_fixture holds the settings, messages
 * and flags of a pass; a test changes them and calls paint() or paint_centred_on(), and titles()
 * then picks the block titles out of the recorded calls. A t_fixed_moment has to be alive around
 * each pass, since the years shown and the present moment come from the clock. The PaintBackground
 * tests add real picture files in a temporary folder.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <set>

#include "calendar/background.h"
#include "calendar/block_place.h"
#include "calendar/blocks.h"
#include "calendar/fixed_moment.h"
#include "calendar/paint.h"
#include "calendar/titles.h"
#include "settings/hinter.h"
#include "support/recording_canvas.h"

using namespace calendar;
using test_support::t_call;
using test_support::t_fixed_moment;
using test_support::t_recording_canvas;

namespace {

// The middle is (316, 170): both halves are integer divisions, so 341 / 2 gives 170 and not 170.5.
constexpr int paint_w = 632;
constexpr int paint_h = 341;

struct t_pass_run {
    t_paint_result result;
    t_recording_canvas canvas;
};

// One pass over a 632 x 341 paint box with the top-level block at (x, y) of
// size s, after the mover has centred on (316, 170).
struct t_paint_fixture {
    // With the bitmap off a pass depends on no picture file; the background tests turn it on
    // again.
    t_paint_fixture() { settings.bitmapped_background = false; }

    t_paint_result paint(double x, double y, double s)
    {
        // The mover starts centred on the middle of the box, so the centring inside the pass has
        // nothing to shift and (x, y) stays the place of the top-level block.
        navigation::t_block_mover mover(settings, x, y, s, s, paint_w / 2, paint_h / 2);
        canvas.clear();
        const t_paint_inputs in{canvas,         settings,           mess_list, paint_w, paint_h,
                                paint_w + 2,    paint_h + 2,        use_24,    zoom_timer_enabled, hinter,
                                notice};
        return paint_calendar(in, mover);
    }

    // Centres the pass on the block of key at top-level size s.
    t_paint_result paint_centred_on(const t_block_key& key, double s)
    {
        // The centre is measured with the top-level block at (0, 0), so placing that block at the
        // middle minus the centre brings the wanted block to (316, 170). A centre at (200, 90)
        // gives (116, 80).
        const auto [cx, cy] = centre_of(key, s);
        return paint(paint_w / 2 - cx, paint_h / 2 - cy, s);
    }

    std::pair<double, double> centre_of(const t_block_key& key, double s)
    {
        // The year of the test clock is taken as the first of the four, as in the pass. value()
        // throws for a key that has no cell there.
        const t_cell c = block_cell(key, platform::decode_date(platform::now()).year, {0, 0, s, s}).value();
        return {c.centre_x(), c.centre_y()};
    }

    std::vector<t_call> titles() const
    {
        std::vector<t_call> out;
        for (const t_call& c : canvas.of("text_out"))
            if (c.brush.style == canvas::t_brush_style::clear)
                out.push_back(c);
        return out;
    }

    t_recording_canvas canvas;
    settings::t_settings settings;
    messages::t_mess_list mess_list;
    bool zoom_timer_enabled = false;
    bool use_24 = false;
    settings::t_hinter* hinter = nullptr;
    std::string notice;
};

// The level of a drawn title on the 12-hour clock; -1 for "Years".
int level_of_title(const std::string& t)
{
    // Built once, at the first call. The patterns suit the 12-hour clock only: the 24-hour title
    // "1000" would pass for a year. "Sun 5" is a day, "10 am" an hour, "10:15 am" a quarter-hour,
    // and what matches nothing, such as "Jan", counts as a month.
    static const QRegularExpression year(QStringLiteral("^[0-9]{4}$")),
        day(QStringLiteral("^[A-Z][a-z]{2} [0-9]{1,2}$")), hour(QStringLiteral("^[0-9]{1,2} [ap]m$")),
        qtr(QStringLiteral("^[0-9]{1,2}:[0-9]{2} [ap]m$"));
    if (t == "Years")
        return -1;
    const QString title = QString::fromStdString(t);
    if (year.match(title).hasMatch())
        return level_year;
    if (day.match(title).hasMatch())
        return level_day;
    if (hour.match(title).hasMatch())
        return level_hour;
    if (qtr.match(title).hasMatch())
        return level_qtr_hour;
    return level_month;
}

std::map<int, int> drawn_per_level(const std::vector<t_call>& titles)
{
    std::map<int, int> out;
    // A level without titles gets no entry, so count() on the result tells whether the level was
    // drawn at all.
    for (const t_call& t : titles)
        ++out[level_of_title(t.text)];
    return out;
}

int deepest_level(const std::vector<t_call>& titles)
{
    // -1 is the answer for "Years" alone and also for no title at all. The maximum relies on the
    // level constants growing from year to quarter-hour.
    int deepest = -1;
    for (const t_call& t : titles)
        deepest = std::max(deepest, level_of_title(t.text));
    return deepest;
}

}  // namespace

TEST(PaintCalendar, DefaultViewDrawsOnlyTheTopLevelBlock)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    const t_paint_result r = f.paint(0, 0, 100);
    const auto titles = f.titles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].text, "Years");
    EXPECT_EQ(r.blocks_built, 4);  // the four years, built and tested only
    EXPECT_FALSE(r.edit_visible);
    EXPECT_EQ(r.centre.centre_blk_key, t_block_key{});
    EXPECT_EQ(r.centre.year_label, "");
    EXPECT_EQ(r.centre.hour_label, "");
    EXPECT_EQ(r.centre.message, "");
}

TEST(PaintCalendar, LevelsDrawnFollowTheTopLevelSizeAndTheMessagesFont)
{
    struct t_case {
        int font_size;
        double size;
        int deepest;  // -1: only "Years"
    };
    // The size at which a level appears grows with the font: 175 at font 9 becomes 175 * 18 / 9 =
    // 350 at 18, and about 194.44 at 10, which lies between 194.4 and 194.5. In the same way the
    // 500 for months becomes 1000.
    const t_case cases[] = {
        {9, 174, -1},      {9, 175, level_year}, {9, 499.9, level_year}, {9, 500, level_month},
        {9, 4799, level_month}, {9, 4800, level_day}, {9, 26600, level_hour}, {9, 95000, level_qtr_hour},
        {10, 194.4, -1},   {10, 194.5, level_year}, {18, 349.9, -1},     {18, 350, level_year},
        {18, 999, level_year}, {18, 1000, level_month},
    };
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    for (const t_case& c : cases) {
        t_paint_fixture f;
        f.settings.messages_font_size = static_cast<uint16_t>(c.font_size);
        // Centred on 1 June 1998 at noon, a future block deep in the second year.
        f.paint_centred_on({1998, 6, 1, 12, 0}, c.size);
        EXPECT_EQ(deepest_level(f.titles()), c.deepest) << "font " << c.font_size << " size " << c.size;
    }
}

TEST(PaintCalendar, FourYearsFromTheYearOfThePassAreShown)
{
    struct t_case {
        int year, month, day, hour, minute;
        std::set<std::string> years;
    };
    // The last minute of 1997 still shows 1997 to 2000, and the next minute shifts the range by
    // one year.
    const t_case cases[] = {
        {1997, 1, 5, 10, 7, {"1997", "1998", "1999", "2000"}},
        {1997, 12, 31, 23, 59, {"1997", "1998", "1999", "2000"}},
        {1998, 1, 1, 0, 0, {"1998", "1999", "2000", "2001"}},
    };
    for (const t_case& c : cases) {
        t_fixed_moment moment(c.year, c.month, c.day, c.hour, c.minute);
        t_paint_fixture f;
        f.paint(229, 83, 175);  // exactly the year threshold, all on screen
        std::set<std::string> years;
        for (const t_call& t : f.titles())
            if (level_of_title(t.text) == level_year)
                years.insert(t.text);
        EXPECT_EQ(years, c.years) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(drawn_per_level(f.titles()).count(level_month), 0u);
    }
}

TEST(PaintCalendar, TrackerMeasuresFromTheUnroundedMiddle)
{
    // At 400 (years drawn, months not) the first column's years have centres
    // 153.6 apart vertically (166.4 and 320 below the top). Placed so that
    // their midpoint is at y 170.25, the lower year is nearer to 170.5 and the
    // upper one to 170.
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    // The top of the block is at -72.95, which puts the two centres at 93.45 and 247.05. From
    // 170.5 they are 77.05 and 76.55 away, so the lower year, 1999, wins; from 170 the distances
    // would swap and the upper year would win.
    const t_paint_result r = f.paint(316 - 101.6, 170.25 - 243.2, 400);
    EXPECT_EQ(r.centre.centre_blk_key.yr, 1999);
}

TEST(PaintCalendar, BlocksBuiltStayBoundedByWhatIsOnScreen)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    // The sizes start where months, days, hours and quarter-hours first appear and then go far
    // beyond. 1e6 and 1e7 must give the same count of built blocks, so the work does not grow with
    // further zooming.
    for (double size : {500.0, 4800.0, 26600.0, 95000.0, 1e6, 1e7}) {
        t_paint_fixture f;
        const t_paint_result r = f.paint_centred_on({1998, 6, 17, 12, 30}, size);
        const int drawn = static_cast<int>(f.titles().size());
        // Each level only builds the cells of the few blocks on screen.
        EXPECT_LT(r.blocks_built, 3000) << size;
        EXPECT_LT(drawn, 300) << size;
        // Deep enough, one block per level encloses the whole panel: only the
        // cells of that chain are built, 4 + 12 + 42 + 24 + 4.
        if (size >= 1e6) {
            EXPECT_EQ(r.blocks_built, 86) << size;
        }
    }
}

TEST(PaintCalendar, PresentMomentBlocksAreRedAndItalic)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    struct t_case {
        t_block_key centre;
        double size;
        std::vector<std::string> present;
        std::vector<std::string> not_present;
    };
    // At 10:07 the present blocks are 1997, January, the 5th, the hour 10 and the quarter-hour
    // from 10:00 to 10:15. Neighbours such as 9 am and 10:15 must stay unmarked.
    const t_case cases[] = {
        {{1997, 1, -1, -1, -1}, 1000, {"1997", "Jan"}, {"Feb", "May"}},
        {{1997, 1, 5, -1, -1}, 4800, {"Sun 5"}, {"Mon 6", "Sun 12"}},
        {{1997, 1, 5, 10, -1}, 26600, {"Sun 5", "10 am"}, {"9 am", "11 am"}},
        {{1997, 1, 5, 10, 0}, 95000, {"10 am", "10:00 am"}, {"10:15 am", "9 am"}},
    };
    for (const t_case& c : cases) {
        t_paint_fixture f;
        f.paint_centred_on(c.centre, c.size);
        // Holds pointers into titles, so titles has to be a named copy that lives as long as they
        // are used. A title drawn twice keeps the later call.
        std::map<std::string, const t_call*> by_title;
        const auto titles = f.titles();
        for (const t_call& t : titles)
            by_title[t.text] = &t;
        for (const std::string& name : c.present) {
            // Without this stop the lookup below would insert a null pointer for an undrawn title
            // and then follow it.
            ASSERT_TRUE(by_title.count(name)) << name << " at " << c.size;
            EXPECT_EQ(by_title[name]->font.color, red) << name;
            EXPECT_TRUE(by_title[name]->font.style & canvas::fs_italic) << name;
        }
        for (const std::string& name : c.not_present) {
            ASSERT_TRUE(by_title.count(name)) << name << " at " << c.size;
            EXPECT_NE(by_title[name]->font.color, red) << name;
            EXPECT_FALSE(by_title[name]->font.style & canvas::fs_italic) << name;
        }
    }
}

TEST(PaintCalendar, InnerMessagesUnderlineEnclosingBlocksButNeverAQuarterHour)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    const auto underlined = [](const std::vector<t_call>& titles, const std::string& name) {
        for (const t_call& t : titles)
            if (t.text == name)
                return (t.font.style & canvas::fs_underline) != 0;
        // An undrawn title has to fail here, because the false returned after it would satisfy the
        // EXPECT_FALSE checks.
        ADD_FAILURE() << name << " not drawn";
        return false;
    };
    t_paint_fixture f;
    f.mess_list.add(std::make_unique<messages::t_list_itm>("dentist", 1997, 1, 5, -1, -1));
    f.paint_centred_on({1997, 1, 5, -1, -1}, 4800);
    EXPECT_TRUE(underlined(f.titles(), "1997"));
    EXPECT_TRUE(underlined(f.titles(), "Jan"));
    EXPECT_FALSE(underlined(f.titles(), "Sun 5"));  // its own message is no inner one
    EXPECT_FALSE(underlined(f.titles(), "Mon 6"));
    const auto lines = f.canvas.of("text_rect");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const t_call& c) { return c.text == "dentist"; }), 1);

    // The same day now also holds a quarter-hour. The hour 10 encloses it and is underlined, while
    // 10:15 only has a message of its own and 10:00 has none.
    f.mess_list.add(std::make_unique<messages::t_list_itm>("call", 1997, 1, 5, 10, 15));
    f.paint_centred_on({1997, 1, 5, 10, 15}, 95000);
    EXPECT_TRUE(underlined(f.titles(), "10 am"));
    EXPECT_FALSE(underlined(f.titles(), "10:15 am"));
    EXPECT_FALSE(underlined(f.titles(), "10:00 am"));
}

TEST(PaintCalendar, CentreViewNamesTheBlocksNearestTheMiddle)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    f.mess_list.add(std::make_unique<messages::t_list_itm>("year note", 1998, -1, -1, -1, -1));
    f.mess_list.add(std::make_unique<messages::t_list_itm>("hour note", 1998, 3, 23, 11, -1));

    t_paint_result r = f.paint_centred_on({1998, -1, -1, -1, -1}, 300);
    EXPECT_EQ(r.centre.centre_blk_key, (t_block_key{1998, -1, -1, -1, -1}));
    EXPECT_EQ(r.centre.year_label, "1998");
    EXPECT_EQ(r.centre.month_label, "");
    EXPECT_EQ(r.centre.message, "year note");

    // 50000 lies between the 26600 for hours and the 95000 for quarter-hours, so the centre is an
    // hour and the labels go down to it.
    r = f.paint_centred_on({1998, 3, 23, 11, -1}, 50000);
    EXPECT_EQ(r.centre.centre_blk_key, (t_block_key{1998, 3, 23, 11, -1}));
    EXPECT_EQ(r.centre.month_label, "Mar");
    EXPECT_EQ(r.centre.day_label, "Mon 23");
    EXPECT_EQ(r.centre.hour_label, "11 am");
    EXPECT_EQ(r.centre.message, "hour note");
}

TEST(PaintCalendar, EditLineOfferedOnlyForFutureBlocksOfAVisibleYear)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    struct t_case {
        const char* name;
        t_block_key centre;
        double size;
        bool visible;
    };
    // A block counts as future by its beginning: at 10:07 the quarter-hour from 10:00 has begun
    // and the one from 10:15 has not, and the year and month around the moment have begun too. The
    // first two cases show that the size must be above 175, not equal to it, though years are
    // drawn from 175 on.
    const t_case cases[] = {
        {"next year at 175.0 (not above 175)", {1998, -1, -1, -1, -1}, 175.0, false},
        {"next year at 175.5", {1998, -1, -1, -1, -1}, 175.5, true},
        {"this year, begun in the past", {1997, -1, -1, -1, -1}, 400, false},
        {"a later month of this year", {1997, 3, -1, -1, -1}, 1000, true},
        {"this month, begun in the past", {1997, 1, -1, -1, -1}, 1000, false},
        {"tomorrow", {1997, 1, 6, -1, -1}, 4800, true},
        {"the present quarter-hour", {1997, 1, 5, 10, 0}, 95000, false},
        {"the next quarter-hour", {1997, 1, 5, 10, 15}, 95000, true},
    };
    for (const t_case& c : cases) {
        t_paint_fixture f;
        const t_paint_result r = f.paint_centred_on(c.centre, c.size);
        EXPECT_EQ(r.edit_visible, c.visible) << c.name;
    }
}

TEST(PaintCalendar, EditLineUsesTheUnscaledYearSize)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    f.settings.messages_font_size = 18;  // years drawn only from 350
    // At 300 no year is drawn, so no key: hidden even above 175.
    EXPECT_FALSE(f.paint_centred_on({1998, -1, -1, -1, -1}, 300).edit_visible);
    // At 360 the year is drawn, which gives the centre a key, and the size is above the 175 that
    // does not grow with the font.
    EXPECT_TRUE(f.paint_centred_on({1998, -1, -1, -1, -1}, 360).edit_visible);
}

TEST(PaintCalendar, CrosshairMarksTheZoomCentre)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    f.settings.crosshair_colour = canvas::rgb(1, 2, 3);
    f.paint(229, 83, 175);

    const auto& calls = f.canvas.calls;
    const auto ellipse = std::find_if(calls.begin(), calls.end(), [](const t_call& c) { return c.op == "ellipse"; });
    ASSERT_NE(ellipse, calls.end());
    EXPECT_EQ(ellipse->args, (std::vector<int>{306, 160, 326, 180}));
    EXPECT_EQ(ellipse->pen.color, canvas::rgb(1, 2, 3));
    EXPECT_EQ(ellipse->brush.style, canvas::t_brush_style::clear);

    std::vector<std::string> rest;
    // Takes in whatever follows the circle, so anything drawn after the crosshair would make the
    // comparison fail too.
    for (auto c = ellipse + 1; c != calls.end(); ++c)
        rest.push_back(c->op + " " + std::to_string(c->args[0]) + "," + std::to_string(c->args[1]));
    // The arms run from 316 - 90 = 226 to 316 + 91 = 407 across and from 170 - 90 = 80 to 170 + 91
    // = 261 down. They leave out the circle, 10 to each side, and a single pixel marks the middle.
    const std::vector<std::string> expected = {
        "move_to 226,170", "line_to 306,170", "move_to 326,170", "line_to 407,170", "move_to 316,80",
        "line_to 316,160", "move_to 316,180", "line_to 316,261", "set_pixel 316,170",
    };
    EXPECT_EQ(rest, expected);
    EXPECT_EQ(calls.back().colour, canvas::rgb(1, 2, 3));
}

TEST(PaintCalendar, AutoZoomLeavesOutTheCrosshair)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_paint_fixture f;
    f.zoom_timer_enabled = true;
    f.paint(229, 83, 175);
    EXPECT_EQ(f.canvas.count("ellipse"), 0);
    EXPECT_EQ(f.canvas.count("set_pixel"), 0);
    EXPECT_EQ(f.canvas.count("line_to"), 0);
    // "Years" and the four years: 175 is enough for these and too small for months.
    EXPECT_EQ(f.titles().size(), 5u);  // the calendar itself is still drawn
}

TEST(PaintCalendar, HintLineComesLastAndNotDuringAutoZoom)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    settings::t_hint_state state;
    settings::t_hinter hinter(state);
    t_paint_fixture f;
    f.hinter = &hinter;
    f.paint(229, 83, 175);
    const auto drawn = f.canvas.drawing();
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[drawn.size() - 2].op, "fill_rect");
    EXPECT_EQ(drawn.back().op, "text_rect");
    EXPECT_EQ(drawn.back().text.rfind("HINT:", 0), 0u);

    // The same fixture runs again with the zoom timer on. The hint line is a filled band with text
    // on it, so no fill_rect means no hint line.
    f.zoom_timer_enabled = true;
    f.paint(229, 83, 175);
    EXPECT_EQ(f.canvas.count("fill_rect"), 0);
}

TEST(PaintCalendar, ANoticeTakesTheHintLinesPlaceWithHintsOnOrOff)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    settings::t_hint_state state;
    settings::t_hinter hinter(state);
    // The cast gives both elements one type; with a bare nullptr the type of the list could not be
    // deduced. Without a hinter the notice must still appear.
    for (settings::t_hinter* hints : {&hinter, static_cast<settings::t_hinter*>(nullptr)}) {
        t_paint_fixture f;
        f.hinter = hints;
        f.notice = "The message file was changed by another program";
        f.paint(229, 83, 175);
        const auto drawn = f.canvas.drawing();
        ASSERT_GE(drawn.size(), 2u);
        EXPECT_EQ(drawn.back().op, "text_rect");
        EXPECT_EQ(drawn.back().text, f.notice);
        for (const auto& c : drawn)
            EXPECT_NE(c.text.rfind("HINT:", 0), 0u) << "no hint beside the notice";
        // Drawn where the hint is: on the bottom edge of the calendar area.
        ASSERT_EQ(drawn[drawn.size() - 2].args.size(), 4u);
        EXPECT_EQ(drawn[drawn.size() - 2].args[3], paint_h);
    }
}

TEST(PaintCalendar, TimeTitlesFollowTheClockOfTheInputs)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    struct t_case {
        bool use_24;
        const char* hour;
        const char* quarter;
    };
    // The test locale stays on the 12-hour clock in both cases, so the 24-hour titles can come
    // only from use_24.
    for (const t_case& c : {t_case{false, "10 am", "10:15 am"}, t_case{true, "1000", "1015"}}) {
        t_paint_fixture f;
        f.use_24 = c.use_24;
        const t_paint_result r = f.paint_centred_on({1997, 1, 5, 10, 15}, 95000);
        std::set<std::string> titles;
        for (const t_call& t : f.titles())
            titles.insert(t.text);
        EXPECT_TRUE(titles.count(c.hour)) << c.hour;
        EXPECT_TRUE(titles.count(c.quarter)) << c.quarter;
        // When a quarter-hour is in the middle, the hour label carries the quarter-hour's title.
        EXPECT_EQ(r.centre.hour_label, c.quarter);
    }
}

TEST(PaintCalendar, MoverIsCentredOnTheMiddleOfThePaintBox)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    settings::t_settings s;
    s.bitmapped_background = false;
    messages::t_mess_list list;
    t_recording_canvas canvas;
    // Starts centred on (300, 150) with the block at (0, 0). The pass moves the centre to (316,
    // 170), so the block must follow by 16 and 20.
    navigation::t_block_mover mover(s, 0, 0, 100, 100, 300, 150);
    paint_calendar({canvas, s, list, paint_w, paint_h, paint_w + 2, paint_h + 2, false, false, nullptr}, mover);
    EXPECT_EQ(mover.get_cen_x(), 316);
    EXPECT_EQ(mover.get_cen_y(), 170);
    // The calendar keeps its place relative to the middle.
    EXPECT_EQ(mover.get_pos_x(), 16);
    EXPECT_EQ(mover.get_pos_y(), 20);
}

// Passes with a bitmap background. The members are built in the order of their declaration, so the
// clock is fixed before the first pass, and the temporary folder goes away with each test.
class PaintBackground : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        f.settings.bitmapped_background = true;
        f.settings.background_colour = canvas::rgb(9, 8, 7);
    }
    std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    t_fixed_moment moment{1997, 1, 5, 10, 7};
    QTemporaryDir dir;
    t_paint_fixture f;
};

TEST_F(PaintBackground, BitmapIsTiledFromTheTopLeftCorner)
{
    QImage picture(100, 80, QImage::Format_RGB888);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(QString::fromStdString(path("tile.bmp")), "BMP"));
    f.settings.background_bitmap_file = path("tile.bmp");
    f.paint(0, 0, 100);
    const auto tiles = f.canvas.of("draw");
    // 632 / 100 and 341 / 80 round up to 7 and 5. The last tile starts at (600, 320), where only
    // 32 x 21 pixels are left in the box.
    ASSERT_EQ(tiles.size(), 35u);  // 7 columns x 5 rows, the last ones cut off
    EXPECT_EQ(tiles.front().args, (std::vector<int>{0, 0, 100, 80}));
    EXPECT_EQ(tiles.back().args, (std::vector<int>{600, 320, 100, 80}));
    // An opaque picture covers the box, so no colour is painted beneath it.
    EXPECT_EQ(f.canvas.count("rectangle"), 0);
    EXPECT_EQ(f.canvas.calls.front().op, "draw");  // before anything else
}

TEST_F(PaintBackground, FallbacksForMissingAndUnreadableFiles)
{
    {
        // The inner block closes the file before a pass reads it, so the text is on disk by then.
        QFile junk(QString::fromStdString(path("junk.bmp")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("this is no picture");
    }
    struct t_case {
        const char* name;
        bool bitmapped;
        std::string file;
        bool colour_painted;
    };
    const t_case cases[] = {
        // The window keeps its buffer between passes: an unpainted background
        // would show the previous frames.
        {"missing file paints the colour", true, path("absent.bmp"), true},
        {"no file named paints the colour", true, "", true},
        {"unreadable file paints the colour", true, path("junk.bmp"), true},
        {"bitmap off paints the colour", false, path("junk.bmp"), true},
    };
    for (const t_case& c : cases) {
        f.settings.bitmapped_background = c.bitmapped;
        f.settings.background_bitmap_file = c.file;
        f.canvas.brush.style = canvas::t_brush_style::clear;  // as a previous pass leaves it
        f.paint(0, 0, 100);
        EXPECT_EQ(f.canvas.count("draw"), 0) << c.name;
        const auto rects = f.canvas.of("rectangle");
        ASSERT_EQ(rects.size(), c.colour_painted ? 1u : 0u) << c.name;
        if (c.colour_painted) {
            // The rectangle reaches beyond the box on each side: -1 to 633 for a width of 632, -1
            // to 342 for a height of 341.
            EXPECT_EQ(rects[0].args, (std::vector<int>{-1, -1, 633, 342})) << c.name;
            EXPECT_EQ(rects[0].brush.color, canvas::rgb(9, 8, 7)) << c.name;
            // The pass has to set a solid brush itself, since the clear one set above would leave
            // the rectangle unfilled.
            EXPECT_EQ(rects[0].brush.style, canvas::t_brush_style::solid) << c.name;
            EXPECT_EQ(f.canvas.calls.front().op, "rectangle") << c.name;
        }
        // The calendar is drawn all the same.
        EXPECT_EQ(f.titles().size(), 1u) << c.name;
    }
}

// The decoded picture is kept while the file stays the same, and a file
// rewritten, replaced by a non-picture or deleted is noticed at the next pass.
TEST_F(PaintBackground, PictureIsKeptUntilTheFileChanges)
{
    const std::string file = path("tile.bmp");
    f.settings.background_bitmap_file = file;
    auto write = [&](int w, int h, Qt::GlobalColor colour) {
        QImage picture(w, h, QImage::Format_RGB888);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(file), "BMP"));
    };
    write(100, 80, Qt::green);
    const QImage* first = background_picture(file);
    ASSERT_NE(first, nullptr);
    // Qt gives copies of one image the same cache key and a newly decoded image another, so an
    // equal key means that the picture was kept.
    const qint64 key = first->cacheKey();
    EXPECT_EQ(first->format(), QImage::Format_RGB32);
    const QImage* again = background_picture(file);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cacheKey(), key) << "decoded again though the file is the same";

    // Rewritten with another size: the new picture at the next pass.
    write(50, 40, Qt::red);
    f.paint(0, 0, 100);
    const auto tiles = f.canvas.of("draw");
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles.front().args, (std::vector<int>{0, 0, 50, 40}));
    const QImage* changed = background_picture(file);
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed->cacheKey(), key);
    EXPECT_EQ(changed->pixel(0, 0), QColor(Qt::red).rgb());

    // Same size, new modification time: read again too.
    const qint64 red_key = changed->cacheKey();
    // An uncompressed picture of the same size makes a file of the same length, so only the time
    // can tell the two apart.
    write(50, 40, Qt::blue);
    {
        QFile touched(QString::fromStdString(file));
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        // Two quick writes can carry the same time where the file system counts coarsely, so the
        // time is pushed 5 seconds ahead. Qt needs the file open for this.
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    }
    const QImage* blue = background_picture(file);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(blue->cacheKey(), red_key);
    EXPECT_EQ(blue->pixel(0, 0), QColor(Qt::blue).rgb());

    // Gone: the colour at the next pass, and the picture again once it is back.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    f.paint(0, 0, 100);
    EXPECT_EQ(f.canvas.count("draw"), 0);
    ASSERT_EQ(f.canvas.of("rectangle").size(), 1u);
    EXPECT_EQ(f.canvas.of("rectangle")[0].brush.color, canvas::rgb(9, 8, 7));
    // The file comes back with the size of the first picture, so the count is 7 x 5 = 35 again.
    write(100, 80, Qt::green);
    f.paint(0, 0, 100);
    EXPECT_EQ(f.canvas.count("draw"), 35);
}

// A picture with transparent parts has the colour painted beneath it, so
// that no earlier frame shows through.
TEST_F(PaintBackground, TransparentPictureHasTheColourBeneath)
{
    // Transparency needs a format that keeps it, hence ARGB32 and a PNG file instead of RGB888 and
    // BMP.
    QImage picture(100, 80, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    ASSERT_TRUE(picture.save(QString::fromStdString(path("clear.png")), "PNG"));
    f.settings.background_bitmap_file = path("clear.png");
    f.paint(0, 0, 100);
    ASSERT_FALSE(f.canvas.calls.empty());
    // The order matters: the colour painted after the tiles would cover them.
    EXPECT_EQ(f.canvas.calls.front().op, "rectangle");
    EXPECT_EQ(f.canvas.count("draw"), 35);
}
