#pragma once
// The blocks of one display pass: the top-level block "Years" with its four
// years, and the five level classes down to the quarter-hours. Blocks are
// built, displayed and released one at a time as stack objects of the
// recursion, so a pass never holds more than the chain from the top-level
// block to the block being displayed.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/block_key.h"
#include "calendar/draw_block.h"
#include "calendar/level.h"
#include "calendar/paint.h"
#include "calendars/calendar_set.h"
#include "messages/mess_list.h"
#include "settings/settings.h"

namespace navigation {
class t_vis_block_processor;
class t_lit_blocks;
}  // namespace navigation

namespace calendar {

// What every block of one pass reads, and the little it counts.
class t_pass {
public:
    t_pass(canvas::t_canvas& canvas, const settings::t_settings& settings,
           const messages::t_mess_list& mess_list, int paint_w, int paint_h, int panel_w, int panel_h,
           bool use_24_hr_clock, const navigation::t_lit_blocks* lit = nullptr);

    t_measured_heights heights;
    t_draw_target target;
    const settings::t_settings& settings;
    const messages::t_mess_list& mess_list;
    // The occurrences' texts by block, or null (see t_paint_inputs).
    const messages::t_mess_list* occurrences = nullptr;
    int paint_w;
    int paint_h;
    bool use_24_hr_clock;
    // The blocks a find lit up; null while no find is open.
    const navigation::t_lit_blocks* lit;

    // Set by the top-level block's constructor.
    double top_size_x = 0;
    double top_size_y = 0;
    t_block_key now_key;
    // Exists only while the top-level block displays.
    navigation::t_vis_block_processor* vis_block_processor = nullptr;

    // Display thresholds of the levels at this pass's messages font size.
    std::array<double, level_count> threshold{};
    // Whether the top-level block is large enough for the level's blocks to
    // be drawn at all: below it, none of them is built.
    bool level_shown(int level) const
    {
        return top_size_x >= threshold[level] || top_size_y >= threshold[level];
    }

    // Level blocks built in the pass, and the most block objects alive at once
    // (the top-level block included).
    int blocks_built = 0;
    int blocks_alive = 0;
    int most_blocks_alive = 0;

    // The other calendars drawn on the blocks; empty when none is shown.
    const calendars::t_shown_calendars& shown_calendars() const { return *shown_; }
    void set_shown_calendars(const calendars::t_shown_calendars* shown)
    {
        shown_ = shown != nullptr ? shown : &no_calendars_;
    }

    // Reused for every block's title, so titles cost no allocation.
    std::string title;
    // Reused for the text of a block with a message and an occurrence.
    std::string both_texts;

    // Whether the block last drawn at each level has records inside it, in
    // the messages and in the occurrences. Its children are displayed next,
    // and a child whose parent has none is not looked up: nothing can have
    // its key or lie inside it.
    std::array<bool, level_count> messages_inside{};
    std::array<bool, level_count> occurrences_inside{};

    // The locale's short names, looked up at their first use in the pass.
    const std::string& month_name(int month);
    const std::string& day_name(int weekday);

private:
    std::array<std::string, 12> month_names_;
    std::array<std::string, 7> day_names_;
    bool month_names_read_ = false;
    bool day_names_read_ = false;
    calendars::t_shown_calendars no_calendars_;
    const calendars::t_shown_calendars* shown_ = &no_calendars_;
};

class t_top_level_block {
public:
    // Starts the pass: sets its sizes and takes the present moment.
    t_top_level_block(t_pass& pass, double x, double y, double width, double height);
    ~t_top_level_block() { --pass_.blocks_alive; }
    t_top_level_block(const t_top_level_block&) = delete;
    t_top_level_block& operator=(const t_top_level_block&) = delete;

    // Draws "Years" and the four years; the tracker reports into view.
    void display(t_centre_view& view);

    int32_t cols = 1;
    int32_t rows = 1;
    int32_t index = 0;
    double pos_x = 0;
    double pos_y = 0;
    double margin_x = 0;
    double margin_y = 0;
    double size_x = 0;
    double size_y = 0;

protected:
    explicit t_top_level_block(t_pass& pass);
    t_pass& pass_;
};

class t_block : public t_top_level_block {
public:
    // Places the block in cell index of a cols x rows grid inside the parent
    // rectangle (px, py, pw, ph), below the parent's title band.
    t_block(t_pass& pass, int32_t index, double px, double py, double pw, double ph, int32_t cols,
            int32_t rows);

    // On the panel (touching counts) and the top-level block at least t large.
    bool block_visible(double threshold) const;
    // The last cell of the parent's grid.
    bool no_more() const { return index == cols * rows - 1; }

    // What the edit line holds for the block: its message, or else the
    // occurrence's text. It views the lists' own texts, which do not change
    // during the pass.
    std::string_view mess;
    double title_band = 0;
    int32_t yr = 0;
    int32_t mth = 0;
    int32_t day = 0;
    int32_t hr = 0;
    int32_t qtr_hr = 0;

protected:
    // Looks up this block's message under key and draws the block with the
    // pass's title; inner messages are marked only where the level allows.
    // Other calendars' events follow when no level below is drawn. An
    // occurrence of a repeating message shows after the block's message;
    // mess is what the edit line holds: the message, or else the occurrence's text.
    void find_and_draw(const t_block_key& key, bool present, bool mark_inner, int level);
    // Beside each row of the month's days that holds one, the ISO week of the
    // row's Monday; where the days are drawn, and when the settings ask.
    void draw_week_numbers(uint16_t first, uint16_t last);
    double centre_x() const { return pos_x + size_x * 0.5; }
    double centre_y() const { return pos_y + size_y * 0.5; }
};

class t_yr_block : public t_block {
public:
    t_yr_block(t_pass& pass, int32_t index, int32_t yr, double px, double py, double pw, double ph,
               int32_t cols, int32_t rows);
    void display_next();
};

class t_mth_block : public t_block {
public:
    t_mth_block(t_pass& pass, int32_t index, int32_t yr, double px, double py, double pw, double ph,
                int32_t cols, int32_t rows);
    void display_next();
};

class t_day_block : public t_block {
public:
    t_day_block(t_pass& pass, int32_t index, int32_t yr, int32_t mth, double px, double py, double pw,
                double ph, int32_t cols, int32_t rows);
    // first and last: the cells of the month's first and last day, both 0
    // until the first visible cell of the month computes them.
    void display_next(uint16_t& first, uint16_t& last);
};

class t_hr_block : public t_block {
public:
    t_hr_block(t_pass& pass, int32_t index, int32_t yr, int32_t mth, int32_t day, double px, double py,
               double pw, double ph, int32_t cols, int32_t rows);
    void display_next();
};

class t_qtr_hr_block : public t_block {
public:
    t_qtr_hr_block(t_pass& pass, int32_t index, int32_t yr, int32_t mth, int32_t day, int32_t hr,
                   double px, double py, double pw, double ph, int32_t cols, int32_t rows);
    void display_next();
};

}  // namespace calendar
