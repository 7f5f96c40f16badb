// Other calendars on a block, drawn on the recording canvas: the marks under
// the title (one a calendar with events in the block's time, three at most,
// then a "+" in the titles' colour), a hidden calendar's not at all, and at
// the finest level the events one a line in their calendars' colours with
// "+N more" where the body has no room for them all.
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/calendar_events_draw.h"
#include "calendars/calendar_store.h"
#include "calendars/calendars_world.h"
#include "messages/temp_folder.h"
#include "platform/datetime.h"
#include "support/recording_canvas.h"

using namespace calendar;
using test_support::t_call;
using test_support::t_recording_canvas;

namespace {

constexpr uint32_t c_red = 0xC01020, c_green = 0x1E6B3A, c_blue = 0x204080, c_violet = 0x7A1F9C;
const t_block_key day{2027, 12, 25, -1, -1};
const t_block_key other_day{2027, 12, 26, -1, -1};

canvas::t_colour colour_of(uint32_t rgb) { return canvas::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A 200 x 100 block at (10, 20): title 18 high at y 22, message line at 43,
// lines 20 high, shadow 1. The marks are 2 high at y 40, 12 wide, 3 apart;
// the body below the message line has room for two lines.
t_block_face face()
{
    t_block_face f;
    f.drawn = true;
    f.x = 10, f.y = 20, f.w = 200, f.h = 100;
    f.title_x = 96, f.title_y = 22, f.title_w = 27, f.title_h = 18;
    f.message_top = 43, f.line_height = 20, f.shadow = 1;
    return f;
}

calendars::t_shown_calendar calendar_of(uint32_t rgb, std::vector<calendars::t_event> events)
{
    return {std::make_shared<const calendars::t_calendar_events>(std::move(events)), rgb, "c"};
}

calendars::t_event on(const t_block_key& key, double start, const std::string& text) { return {key, start, text}; }

struct t_drawn {
    std::vector<t_call> fills, texts;
};

t_drawn draw(const calendars::t_shown_calendars& shown, bool finest, const t_block_face& f = face())
{
    t_recording_canvas canvas;
    settings::t_settings s;
    s.titles_font_colour = canvas::rgb(1, 2, 3);
    s.messages_font_colour = canvas::rgb(4, 5, 6);
    canvas.font.name = "before";
    canvas.brush.color = canvas::rgb(9, 9, 9);
    const t_draw_target target{canvas, s, 2000, 2000};
    draw_calendar_events(target, shown, day, f, finest);
    // The next block relies on the canvas as draw_block left it.
    EXPECT_EQ(canvas.font.name, "before");
    EXPECT_EQ(canvas.brush.color, canvas::rgb(9, 9, 9));
    return {canvas.of("fill_rect"), canvas.of("text_rect")};
}

struct t_rect_of {
    std::vector<int> box;
    canvas::t_colour colour;
};

std::vector<t_rect_of> rects(const std::vector<t_call>& fills)
{
    std::vector<t_rect_of> out;
    for (const t_call& c : fills)
        out.push_back({c.args, c.brush.color});
    return out;
}

}  // namespace

TEST(CalendarEventsDraw, MarksUnderTheTitle)
{
    const canvas::t_colour plus = canvas::rgb(1, 2, 3);
    struct t_case {
        const char* name;
        calendars::t_shown_calendars shown;
        std::vector<t_rect_of> marks;
    };
    const auto one = [](uint32_t rgb) { return calendar_of(rgb, {on(day, 0, "x")}); };
    const t_case cases[] = {
        {"no calendars", {}, {}},
        {"calendars with no event on the block", {calendar_of(c_red, {on(other_day, 0, "x")})}, {}},
        {"one calendar, centred", {one(c_red)}, {{{104, 40, 116, 42}, colour_of(c_red)}}},
        {"an event inside the block (an hour of the day) marks it",
         {calendar_of(c_green, {on({2027, 12, 25, 15, -1}, 0, "x")})},
         {{{104, 40, 116, 42}, colour_of(c_green)}}},
        {"three, in the calendars' order",
         {one(c_red), calendar_of(c_violet, {on(other_day, 0, "x")}), one(c_green), one(c_blue)},
         {{{89, 40, 101, 42}, colour_of(c_red)},
          {{104, 40, 116, 42}, colour_of(c_green)},
          {{119, 40, 131, 42}, colour_of(c_blue)}}},
        {"four: three and a plus",
         {one(c_red), one(c_green), one(c_blue), one(c_violet)},
         {{{85, 40, 97, 42}, colour_of(c_red)},
          {{100, 40, 112, 42}, colour_of(c_green)},
          {{115, 40, 127, 42}, colour_of(c_blue)},
          {{130, 40, 136, 42}, plus},
          {{132, 38, 134, 44}, plus}}},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        const t_drawn drawn = draw(c.shown, false);
        const std::vector<t_rect_of> got = rects(drawn.fills);
        ASSERT_EQ(got.size(), c.marks.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].box, c.marks[i].box) << i;
            EXPECT_EQ(got[i].colour, c.marks[i].colour) << i;
        }
        EXPECT_TRUE(drawn.texts.empty());
    }
}

TEST(CalendarEventsDraw, AtTheFinestLevelTheEventsAndPlusNMore)
{
    const canvas::t_colour more = canvas::rgb(4, 5, 6);
    struct t_line {
        std::string text;
        canvas::t_colour colour;
    };
    struct t_case {
        const char* name;
        calendars::t_shown_calendars shown;
        std::vector<t_line> lines;
    };
    const t_case cases[] = {
        {"none", {calendar_of(c_red, {on(other_day, 0, "x")})}, {}},
        {"two that fit, in block order and then by start across calendars",
         {calendar_of(c_red, {on(day, 0.6, "late")}), calendar_of(c_green, {on(day, 0.2, "early")})},
         {{"early", colour_of(c_green)}, {"late", colour_of(c_red)}}},
        {"a day's own event before its hours'",
         {calendar_of(c_red, {on({2027, 12, 25, 9, -1}, 0.1, "nine")}), calendar_of(c_blue, {on(day, 0.5, "all day")})},
         {{"all day", colour_of(c_blue)}, {"nine", colour_of(c_red)}}},
        {"four for two lines: one, then +3 more",
         {calendar_of(c_red, {on(day, 0.1, "a"), on(day, 0.3, "c")}),
          calendar_of(c_green, {on(day, 0.2, "b"), on(day, 0.4, "d")})},
         {{"a", colour_of(c_red)}, {"+3 more", more}}},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        const t_drawn drawn = draw(c.shown, true);
        ASSERT_EQ(drawn.texts.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const t_call& t = drawn.texts[i];
            EXPECT_EQ(t.text, c.lines[i].text);
            EXPECT_EQ(t.font.color, c.lines[i].colour);
            // One a line below the message line, clipped to the block.
            const int top = 63 + 20 * static_cast<int>(i);
            EXPECT_EQ(t.args, (std::vector<int>{11, top, 209, top + 20, 15, top + 1}));
        }
    }
    // Not the finest level: marks only.
    EXPECT_TRUE(draw({calendar_of(c_red, {on(day, 0, "x")})}, false).texts.empty());
    // A block that drew nothing (it reaches beyond every edge) gets nothing.
    t_block_face undrawn = face();
    undrawn.drawn = false;
    const t_drawn none = draw({calendar_of(c_red, {on(day, 0, "x")})}, true, undrawn);
    EXPECT_TRUE(none.fills.empty());
    EXPECT_TRUE(none.texts.empty());
    // A body with no room below the message line: marks, no lines.
    t_block_face low = face();
    low.h = 50;
    const t_drawn marks_only = draw({calendar_of(c_red, {on(day, 0, "x")})}, true, low);
    EXPECT_EQ(marks_only.fills.size(), 1u);
    EXPECT_TRUE(marks_only.texts.empty());
}

// A hidden calendar is left out of what the display pass gets, so nothing of
// it is drawn: read from a folder as the window reads it.
TEST(CalendarEventsDraw, AHiddenCalendarIsNotDrawn)
{
    test_support::t_temp_folder folder;
    const calendars::t_calendar_paths paths{folder.path()};
    calendars::t_calendar_config config;
    for (const auto& [name, rgb, shown] : {std::tuple{"Shown", c_red, true}, std::tuple{"Hidden", c_green, false}}) {
        calendars::t_calendar_entry e;
        e.name = name;
        e.folder = calendars::new_folder_name(config, name);
        e.rgb = rgb;
        e.shown = shown;
        config.calendars.push_back(e);
        test_support::put_item(paths.copy(e), "a.ics",
                               test_support::feed_of(test_support::all_day_event(e.folder, "20271225", name)));
    }
    platform::write_file_atomically(paths.config(), calendars::config_text(config));
    const calendars::t_calendar_set set =
        calendars::t_calendar_set::load(paths, platform::encode_date(2027, 6, 1));
    ASSERT_EQ(set.calendars().size(), 2u);
    const t_drawn drawn = draw(set.shown(), true);
    ASSERT_EQ(drawn.fills.size(), 1u);
    EXPECT_EQ(drawn.fills[0].brush.color, colour_of(c_red));
    ASSERT_EQ(drawn.texts.size(), 1u);
    EXPECT_EQ(drawn.texts[0].text, "Shown");
}
