/*
 * Draws the calendar in one depth-first pass: the top-level block, then years, months, days, hours
 * and quarter-hours, each block drawn before the children that lie on it. Blocks are short-lived
 * objects; what they share, such as the title buffer, thresholds, present moment and search flags,
 * lives in the pass. Each visible block sets the title, looks up and draws its message, reports
 * its centre to the tracker and then builds its children. The tracker exists only while the
 * top-level display runs, so blocks can be displayed only from there.
 */
#include "calendar/blocks.h"

#include <algorithm>
#include <charconv>

#include "calendar/block_geometry.h"
#include "calendar/block_time.h"
#include "calendar/calendar_events_draw.h"
#include "calendar/titles.h"
#include "navigation/find_order.h"
#include "navigation/vis_block_processor.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"
#include "platform/rounding.h"

namespace calendar {

namespace {

// Each grid is the one in which the blocks of that level lie, not the one their children fill:
// yr_grid is the top-level block's 2 x 2.
constexpr t_grid yr_grid = child_grid[level_year];
constexpr t_grid mth_grid = child_grid[level_month];
constexpr t_grid day_grid = child_grid[level_day];
constexpr t_grid hr_grid = child_grid[level_hour];
constexpr t_grid qtr_hr_grid = child_grid[level_qtr_hour];

// Pixels between a week number and the row's first cell.
constexpr int week_number_gap = 3;

const std::string& years_title()
{
    static const std::string s = "Years";
    return s;
}

// Between a block's message and the text of an occurrence on the same
// block, as the import joins texts.
constexpr const char* occurrence_after_message = "; ";

// One lasting empty string, so that blocks without a message can point at it instead of at a
// temporary.
const std::string& no_message()
{
    static const std::string s;
    return s;
}

void set_decimal(std::string& out, int32_t value)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.assign(buf, r.ptr);
}

}  // namespace

// The target keeps a pointer to this pass's own heights and so must not be used after the pass is
// gone. The thresholds depend on the message font size and are worked out once here, not for each
// block.
t_pass::t_pass(canvas::t_canvas& canvas, const settings::t_settings& settings_,
               const messages::t_mess_list& mess_list_, int paint_w_, int paint_h_, int panel_w,
               int panel_h, bool use_24_hr_clock_, const navigation::t_lit_blocks* lit_)
    : target{canvas, settings_, panel_w, panel_h, &heights}, settings(settings_), mess_list(mess_list_),
      paint_w(paint_w_), paint_h(paint_h_), use_24_hr_clock(use_24_hr_clock_), lit(lit_)
{
    for (int level = 0; level < level_count; ++level)
        threshold[level] = display_threshold(level, settings.messages_font_size);
}

// Takes a month from 1 to 12. The first call reads all twelve names and later calls in the pass
// only index them, since every visible month asks for one.
const std::string& t_pass::month_name(int month)
{
    if (!month_names_read_) {
        for (int m = 1; m <= 12; ++m)
            month_names_[m - 1] = platform::short_month_name(m);
        month_names_read_ = true;
    }
    return month_names_[month - 1];
}

// Takes a column from 0 to 6, Sunday being 0, and reads the names on first use like the months'.
const std::string& t_pass::day_name(int weekday)
{
    if (!day_names_read_) {
        for (int d = 0; d < 7; ++d)
            day_names_[d] = platform::short_day_name(d);
        day_names_read_ = true;
    }
    return day_names_[weekday];
}

// ---- top-level block ----

t_top_level_block::t_top_level_block(t_pass& pass) : pass_(pass)
{
    // Blocks of every level come through this constructor, so the peak covers the whole chain of
    // nested blocks.
    if (++pass_.blocks_alive > pass_.most_blocks_alive)
        pass_.most_blocks_alive = pass_.blocks_alive;
}

t_top_level_block::t_top_level_block(t_pass& pass, double x, double y, double width, double height)
    : t_top_level_block(pass)
{
    pos_x = x;
    pos_y = y;
    // The size goes into the pass because blocks of all levels test their visibility against it.
    // The present moment is read once, so that the clock moving on during the pass cannot mark
    // blocks of two different moments.
    pass_.top_size_x = width;
    pass_.top_size_y = height;
    pass_.now_key = key_of_moment(platform::now());
}

void t_top_level_block::display(t_centre_view& view)
{
    navigation::t_vis_block_processor tracker(pass_.paint_w * 0.5, pass_.paint_h * 0.5,
                                              pass_.use_24_hr_clock, view);
    // The blocks reach the tracker through the pass. It is a local, so the pointer is cleared
    // again before this method returns.
    pass_.vis_block_processor = &tracker;

    draw_block(pass_.target, years_title(), no_message(), false, pos_x, pos_y, pass_.top_size_x,
               pass_.top_size_y, false);

    // The four years are built and tested whatever the size; below them a
    // level too small to be drawn anywhere is not built at all.
    const int32_t first_year = pass_.now_key.yr;
    // The years run on from the present one: in 2027 they are 2027 to 2030. The block itself tells
    // when it was the last of its grid.
    for (int32_t i = 0;; ++i) {
        t_yr_block yr_block(pass_, i, first_year + i, pos_x, pos_y, pass_.top_size_x, pass_.top_size_y,
                            yr_grid.cols, yr_grid.rows);
        yr_block.display_next();
        if (yr_block.no_more())
            break;
    }

    // Comes after all blocks have reported their centres; earlier, a block nearer the middle could
    // still follow.
    tracker.disp_centre_blk_data();
    pass_.vis_block_processor = nullptr;
}

// ---- t_block ----

t_block::t_block(t_pass& pass, int32_t i, double px, double py, double pw, double ph, int32_t cols_,
                 int32_t rows_)
    : t_top_level_block(pass)
{
    ++pass_.blocks_built;
    index = i;
    cols = cols_;
    rows = rows_;
    title_band = title_band_of(ph);
    margin_x = margin_of(pw);
    margin_y = margin_of(ph);
    const t_cell cell = cell_in(i, px, py, pw, ph, cols, rows);
    size_x = cell.w;
    size_y = cell.h;
    pos_x = cell.x;
    pos_y = cell.y;
}

bool t_block::block_visible(double threshold) const
{
    // Position decides first: a block wholly beyond an edge of the panel is out, one that just
    // touches it still counts.
    if (pos_x > pass_.target.panel_w || pos_y > pass_.target.panel_h || pos_x + size_x < 0 ||
        pos_y + size_y < 0)
        return false;
    // The threshold is held against the top-level block's size, not this block's own, so a whole
    // level appears or vanishes together. One side reaching it is enough.
    return pass_.top_size_x >= threshold || pass_.top_size_y >= threshold;
}

// Looks up the block's message and occurrence, draws the block with them and then the shown
// calendars' events. The title must already be in the pass. Callers use mess afterwards to tell
// the tracker the text.
void t_block::find_and_draw(const t_block_key& key, bool present, bool mark_inner, int level)
{
    const bool top = level == 0;
    messages::t_mess_list::t_found own;
    // A block is searched only if its parent's search found something further in, which spares the
    // lookups below empty years, months or days. The depth-first order makes the entry one level
    // up the parent's own.
    if (top || pass_.messages_inside[level - 1])
        own = pass_.mess_list.find(key);
    // Written even when the search was skipped; otherwise the flag of an earlier sibling would
    // stand for this block's children.
    pass_.messages_inside[level] = own.has_inner;
    bool has_inner = own.has_inner;
    const std::string* drawn = own.mess ? own.mess : &no_message();
    mess = *drawn;
    if (pass_.occurrences) {
        messages::t_mess_list::t_found occurrence;
        if (top || pass_.occurrences_inside[level - 1])
            occurrence = pass_.occurrences->find(key);
        pass_.occurrences_inside[level] = occurrence.has_inner;
        has_inner = has_inner || occurrence.has_inner;
        if (occurrence.mess && !occurrence.mess->empty()) {
            // With no message of its own the block takes over the occurrence's text, in mess too,
            // so the tracker is told it. With both, only the drawn text is joined and mess stays
            // the message alone.
            if (mess.empty()) {
                drawn = occurrence.mess;
                mess = *drawn;
            } else {
                // The buffer belongs to the pass and is reused by the next block that joins texts,
                // so the result holds only for the drawing below. "Call Ann" and "Holiday" become
                // "Call Ann; Holiday".
                std::string& both = pass_.both_texts;
                both.assign(mess);
                both += occurrence_after_message;
                both += *occurrence.mess;
                drawn = &both;
            }
        }
    }
    const t_block_face face = draw_block(pass_.target, pass_.title, *drawn, present, pos_x, pos_y, size_x,
                                         size_y, mark_inner && has_inner, pass_.lit && pass_.lit->lit(key));
    const calendars::t_shown_calendars& shown = pass_.shown_calendars();
    if (shown.empty())
        return;
    // True when no finer level is drawn beneath this block: it is a quarter-hour, or the top-level
    // block reaches the next threshold on neither side. The level test comes first, as it keeps
    // the index inside the array.
    const bool finest = level + 1 >= level_count || !(pass_.top_size_x >= pass_.threshold[level + 1] ||
                                                      pass_.top_size_y >= pass_.threshold[level + 1]);
    draw_calendar_events(pass_.target, shown, key, face, finest);
}

// ---- years ----

t_yr_block::t_yr_block(t_pass& pass, int32_t i, int32_t yr_, double px, double py, double pw, double ph,
                       int32_t cols_, int32_t rows_)
    : t_block(pass, i, px, py, pw, ph, cols_, rows_)
{
    yr = yr_;
}

void t_yr_block::display_next()
{
    if (!block_visible(pass_.threshold[level_year]))
        return;
    const t_block_key& now = pass_.now_key;
    // The title buffer is shared and the children overwrite it, so it is filled just before the
    // block is drawn.
    set_decimal(pass_.title, yr);
    const t_block_key key{yr, unset, unset, unset, unset};
    find_and_draw(key, yr == now.yr, true, level_year);
    pass_.vis_block_processor->set_yr(mess, key, centre_x(), centre_y());

    // The condition is false from the start when months are too small to show, and then no child
    // is built.
    for (int32_t i = 0; pass_.level_shown(level_month); ++i) {
        t_mth_block child(pass_, i, yr, pos_x, pos_y, size_x, size_y, mth_grid.cols, mth_grid.rows);
        child.display_next();
        if (child.no_more())
            break;
    }
}

// ---- months ----

t_mth_block::t_mth_block(t_pass& pass, int32_t i, int32_t yr_, double px, double py, double pw,
                         double ph, int32_t cols_, int32_t rows_)
    : t_block(pass, i, px, py, pw, ph, cols_, rows_)
{
    yr = yr_;
    mth = i + 1;
}

void t_mth_block::display_next()
{
    if (!block_visible(pass_.threshold[level_month]))
        return;
    const t_block_key& now = pass_.now_key;
    pass_.title = pass_.month_name(mth);
    const t_block_key key{yr, mth, unset, unset, unset};
    find_and_draw(key, yr == now.yr && mth == now.mth, true, level_month);
    pass_.vis_block_processor->set_mth(mess, key, centre_x(), centre_y());

    // The bounds of the month's days, computed by the first visible day cell.
    uint16_t first = 0;
    // Zero means not yet computed. It cannot be a real last cell, since even a 28-day month
    // starting in cell 0 ends in cell 27; first may well be 0.
    uint16_t last = 0;
    for (int32_t i = 0; pass_.level_shown(level_day); ++i) {
        t_day_block child(pass_, i, yr, mth, pos_x, pos_y, size_x, size_y, day_grid.cols, day_grid.rows);
        child.display_next(first, last);
        if (child.no_more())
            break;
    }
    // The bounds are set once a day cell of the month was visible.
    if (pass_.settings.week_numbers && last != 0)
        draw_week_numbers(first, last);
}

// Writes a number beside each row of the month that holds a day. It runs after the days are drawn,
// so the shared title buffer is free for the numbers.
void t_block::draw_week_numbers(uint16_t first, uint16_t last)
{
    canvas::t_canvas& c = pass_.target.canvas;
    const settings::t_settings& s = pass_.settings;
    // The next block measures its title in the style the last title left:
    // the numbers leave the canvas as they found it.
    const canvas::t_font font_before = c.font;
    const canvas::t_brush_style brush_before = c.brush.style;
    c.brush.style = canvas::t_brush_style::clear;
    c.font.name = s.titles_font_name;
    c.font.style = canvas::fs_bold;
    c.font.color = s.titles_font_colour;
    for (int32_t row = 0; row < day_grid.rows; ++row) {
        const int32_t row_first = row * day_grid.cols;
        // With days in cells 3 to 33, the row of cells 28 to 34 gets a number and the one starting
        // at 35 does not.
        if (row_first + day_grid.cols - 1 < first || row_first > last)
            continue;  // no day of the month in this row
        const t_cell sunday = cell_in(row_first, pos_x, pos_y, size_x, size_y, day_grid.cols, day_grid.rows);
        // The number stands left of the Sunday cell, so a cell starting left of the panel leaves
        // no room for it, while one starting just past the right edge may still have its gap in
        // view.
        if (sunday.y > pass_.target.panel_h || sunday.y + sunday.h < 0 || sunday.x < 0 ||
            sunday.x - margin_of(size_x) > pass_.target.panel_w)
            continue;
        // The size of the row's day titles (as the block drawing sizes them).
        const int grown = platform::round_int(title_band_of(static_cast<double>(platform::round_int(sunday.h))) * 26 * 0.01);
        // A cell 200 high has a title band of 40, and 26 per cent of that rounds to 10. The
        // message font size is the lower limit. The size must be set before the text is measured.
        c.font.size = std::max<int>(grown, s.messages_font_size);
        set_decimal(pass_.title, week_of_row(yr, mth, row));
        const int width = c.text_width(pass_.title);
        // Right-aligned in the gap to the left of the Sunday cell.
        const int x = platform::round_int(sunday.x) - week_number_gap - width;
        c.text_out(x, platform::round_int(sunday.y) + 2, pass_.title);
    }
    c.font = font_before;
    c.brush.style = brush_before;
}

// ---- days ----

t_day_block::t_day_block(t_pass& pass, int32_t i, int32_t yr_, int32_t mth_, double px, double py,
                         double pw, double ph, int32_t cols_, int32_t rows_)
    : t_block(pass, i, px, py, pw, ph, cols_, rows_)
{
    yr = yr_;
    mth = mth_;
}

// The bounds belong to the month and are passed from cell to cell, so they are computed once. A
// visible cell outside the month sets them too.
void t_day_block::display_next(uint16_t& first, uint16_t& last)
{
    if (!block_visible(pass_.threshold[level_day]))
        return;
    if (last == 0) {
        const t_month_cells cells = month_cells(yr, mth);
        first = cells.first;
        last = cells.last;
    }
    // With first = 3, cell 3 is day 1 and cell 2 would be day 0. Cells outside the month return
    // before anything is drawn or reported; the month's loop goes on past them.
    day = index - first + 1;
    if (index < first || index > last)
        return;

    const t_block_key& now = pass_.now_key;
    // The column is the weekday, Sunday first.
    pass_.title = pass_.day_name(index % day_grid.cols);
    pass_.title += ' ';
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, day);
    pass_.title.append(buf, r.ptr);
    const t_block_key key{yr, mth, day, unset, unset};
    find_and_draw(key, yr == now.yr && mth == now.mth && day == now.day, true, level_day);
    pass_.vis_block_processor->set_day(mess, key, centre_x(), centre_y());

    for (int32_t i = 0; pass_.level_shown(level_hour); ++i) {
        t_hr_block child(pass_, i, yr, mth, day, pos_x, pos_y, size_x, size_y, hr_grid.cols, hr_grid.rows);
        child.display_next();
        if (child.no_more())
            break;
    }
}

// ---- hours ----

t_hr_block::t_hr_block(t_pass& pass, int32_t i, int32_t yr_, int32_t mth_, int32_t day_, double px,
                       double py, double pw, double ph, int32_t cols_, int32_t rows_)
    : t_block(pass, i, px, py, pw, ph, cols_, rows_)
{
    yr = yr_;
    mth = mth_;
    day = day_;
    // The cell index is the hour itself, 0 to 23, whichever clock the titles use.
    hr = i;
}

void t_hr_block::display_next()
{
    if (!block_visible(pass_.threshold[level_hour]))
        return;
    const t_block_key& now = pass_.now_key;
    pass_.title = kept_hr_title(hr, pass_.use_24_hr_clock);
    const t_block_key key{yr, mth, day, hr, unset};
    find_and_draw(key, yr == now.yr && mth == now.mth && day == now.day && hr == now.hr, true, level_hour);
    pass_.vis_block_processor->set_hr(mess, key, centre_x(), centre_y());

    for (int32_t i = 0; pass_.level_shown(level_qtr_hour); ++i) {
        t_qtr_hr_block child(pass_, i, yr, mth, day, hr, pos_x, pos_y, size_x, size_y, qtr_hr_grid.cols,
                             qtr_hr_grid.rows);
        child.display_next();
        if (child.no_more())
            break;
    }
}

// ---- quarter-hours ----

t_qtr_hr_block::t_qtr_hr_block(t_pass& pass, int32_t i, int32_t yr_, int32_t mth_, int32_t day_,
                               int32_t hr_, double px, double py, double pw, double ph, int32_t cols_,
                               int32_t rows_)
    : t_block(pass, i, px, py, pw, ph, cols_, rows_)
{
    yr = yr_;
    mth = mth_;
    day = day_;
    hr = hr_;
    // The key holds the start minute, not the index: cells 0 to 3 give 0, 15, 30 and 45.
    qtr_hr = minutes_per_qtr_hr * i;
}

void t_qtr_hr_block::display_next()
{
    if (!block_visible(pass_.threshold[level_qtr_hour]))
        return;
    const t_block_key& now = pass_.now_key;
    pass_.title = kept_qtr_hr_title(hr, qtr_hr, pass_.use_24_hr_clock);
    // Nothing lies inside a quarter-hour, so its title is never underlined.
    const t_block_key key{yr, mth, day, hr, qtr_hr};
    // The whole keys can be compared because the present key's minute is rounded down to a
    // quarter-hour: at 10:44 the block of 10:30 is the present one.
    find_and_draw(key, key == now, false, level_qtr_hour);
    pass_.vis_block_processor->set_qtr_hr(mess, key, centre_x(), centre_y());
}

}  // namespace calendar
