/*
 * Adds other calendars' events to a block that has already been drawn, working from the rectangle,
 * title place and line height returned for it. The entry point at the end saves the canvas font
 * and brush, draws the marks under the title, then lists the event texts if this is the finest
 * level, and puts font and brush back. Marks only ask whether a calendar has something in the
 * block's key, while the list merges the calendars' own event sequences. Coordinates stay in 64
 * bits until they are handed to the canvas.
 */
#include "calendar/calendar_events_draw.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <string>

namespace calendar {

namespace {

using canvas::t_brush_style;

// Clamps instead of casting, so a coordinate beyond the 32-bit range stays on its own side of the
// canvas.
int32_t sat(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Unpacks red from the high byte down to blue in the low one: 0xFF8000 gives 255, 128, 0.
canvas::t_colour colour_of(uint32_t rgb) { return canvas::rgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Changes only the brush colour, so the caller must have set the solid style first.
void fill(canvas::t_canvas& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2, canvas::t_colour colour)
{
    c.brush.color = colour;
    c.fill_rect({sat(x1), sat(y1), sat(x2), sat(y2)});
}

// One segment per calendar with events in the block, centred under the title.
void draw_marks(canvas::t_canvas& c, const calendars::t_shown_calendars& shown, const t_block_key& key,
                const t_block_face& face, canvas::t_colour plus_colour)
{
    std::array<canvas::t_colour, max_calendar_marks> colours{};
    int marks = 0;
    bool more = false;
    for (const calendars::t_shown_calendar& s : shown) {
        if (!s.events->any_in(key))
            continue;
        // Tested only after a further calendar proved to have events, so exactly three give three
        // marks and no plus; the fourth sets the plus and ends the search.
        if (marks == max_calendar_marks) {
            more = true;
            break;
        }
        colours[static_cast<size_t>(marks++)] = colour_of(s.rgb);
    }
    if (marks == 0)
        return;
    // The room between the title and the message line: g + 2 pixels.
    const int64_t height = face.shadow + 1;
    const int64_t width = std::max<int64_t>(6, face.title_h * 2 / 3);
    const int64_t gap = std::max<int64_t>(2, width / 4);
    const int64_t plus = more ? height * 3 + gap : 0;
    // Without a plus, a title height of 30 gives width 20 and gap 5, so two marks take 45 pixels
    // and start 22 left of the block's middle.
    const int64_t total = marks * width + (marks - 1) * gap + plus;
    int64_t x = face.x + face.w / 2 - total / 2;
    const int64_t y = face.title_y + face.title_h;
    c.brush.style = t_brush_style::solid;
    for (int i = 0; i < marks; ++i, x += width + gap)
        fill(c, x, y, x + width, y + height, colours[static_cast<size_t>(i)]);
    // The loop has already stepped x past the last gap, so the plus starts here; its arms are
    // three mark heights long and cross in the middle.
    if (more) {
        fill(c, x, y, x + height * 3, y + height, plus_colour);
        fill(c, x + height, y - height, x + height * 2, y + height * 2, plus_colour);
    }
}

// A calendar's place in the merge: next indexes its first event not yet drawn and equals the
// span's size once all are. The span views events held elsewhere, which must outlive the drawing.
struct t_cursor {
    std::span<const calendars::t_event> events;
    size_t next = 0;
    canvas::t_colour colour = 0;
};

// The events of every shown calendar on the block in one order: by block, then start.
void draw_lines(canvas::t_canvas& c, const calendars::t_shown_calendars& shown, const t_block_key& key,
                const t_block_face& face, const settings::t_settings& s)
{
    constexpr size_t most_calendars = 32;
    std::array<t_cursor, most_calendars> cursors;
    size_t count = 0;
    size_t total = 0;
    for (const calendars::t_shown_calendar& cal : shown) {
        const auto events = cal.events->in_block(key);
        if (events.empty() || count == most_calendars)
            continue;
        cursors[count++] = {events, 0, colour_of(cal.rgb)};
        total += events.size();
    }
    if (total == 0 || face.line_height <= 0)
        return;
    const int64_t first_top = face.message_top + face.line_height;
    // Whole lines between the message line and the bottom edge: with 139 pixels left and lines of
    // 20, room is 6.
    const int64_t room = (face.y + face.h - 1 - first_top) / face.line_height;
    if (room <= 0)
        return;
    // When not all fit, one line is kept for the count: 9 events in a room of 6 draw 5 and then
    // "+4 more". With room for one line, only the count appears.
    const size_t lines = total <= static_cast<size_t>(room) ? total : static_cast<size_t>(room) - 1;
    c.font.name = s.messages_font_name;
    c.font.size = s.messages_font_size;
    c.font.style = s.messages_font_style;
    c.brush.style = t_brush_style::clear;
    int64_t top = first_top;
    for (size_t line = 0; line < lines; ++line, top += face.line_height) {
        // Picks the earliest among the calendars' next events. Only these heads are compared, so
        // each span must already be ordered by block code and start. The strict comparison leaves
        // ties to the calendar shown first. Since lines never exceeds total, some cursor still has
        // an event and best is set.
        t_cursor* best = nullptr;
        for (size_t i = 0; i < count; ++i) {
            t_cursor& k = cursors[i];
            if (k.next == k.events.size())
                continue;
            const calendars::t_event& e = k.events[k.next];
            if (best == nullptr) {
                best = &k;
                continue;
            }
            const calendars::t_event& b = best->events[best->next];
            const uint64_t ce = calendars::block_code(e.key), cb = calendars::block_code(b.key);
            if (ce < cb || (ce == cb && e.start < b.start))
                best = &k;
        }
        c.font.color = best->colour;
        c.text_rect({sat(face.x + 1), sat(top), sat(face.x + face.w - 1), sat(top + face.line_height)},
                    sat(face.x + 5), sat(top + 1), best->events[best->next].text);
        ++best->next;
    }
    if (lines < total) {
        std::string more = "+";
        more += std::to_string(total - lines);
        more += " more";
        c.font.color = s.messages_font_colour;
        c.text_rect({sat(face.x + 1), sat(top), sat(face.x + face.w - 1), sat(top + face.line_height)},
                    sat(face.x + 5), sat(top + 1), more);
    }
}

}  // namespace

void draw_calendar_events(const t_draw_target& target, const calendars::t_shown_calendars& shown,
                          const t_block_key& key, const t_block_face& face, bool finest)
{
    // An undrawn block's face is all zeros, which would put marks around the canvas origin.
    if (shown.empty() || !face.drawn)
        return;
    canvas::t_canvas& c = target.canvas;
    const canvas::t_font font = c.font;
    const canvas::t_brush brush = c.brush;
    draw_marks(c, shown, key, face, target.settings.titles_font_colour);
    if (finest)
        draw_lines(c, shown, key, face, target.settings);
    c.font = font;
    c.brush = brush;
}

}  // namespace calendar
