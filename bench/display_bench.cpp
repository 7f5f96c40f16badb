// Display passes through the QPainter canvas, next to the baseline of one
// fill of a 1920 x 1080 image (see README.md beside this file):
// - 1920 x 1080 centred on 15 June of next year, at the sizes where each
//   level shows the most of its blocks, at every graphics level, without
//   messages and with 2,000 of them: the canvas alone on an image, and the
//   window's way (in bands on several threads);
// - the slowest of those the other ways a pass reaches the pixels, among
//   them the window's way on one thread;
// - 20,000 messages, today's day grid, one giant month title, and the
//   busiest view at 3840 x 2160;
// - three shown calendars holding 20,000 events between them, at every
//   level with 2,000 messages and with 20,000, the canvas alone and the
//   window's way;
// - 50 weekly and 20 daily repeating messages over the four years, their
//   occurrences' texts looked up by block as the window hands them over;
// - a held auto-zoom: every frame a new size, the window's way (on several
//   threads and on one) and the buffered one, reported as its worst and its
//   median frame, drawn again and again (warm) and, as users meet it, once
//   from a fresh start (cold), and the same for 40 key zooms in and 40 out.
// Every entry gives the CPU time of all the process's threads beside its wall
// time, and the frames of a zoom their CPU time too.
#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <time.h>
#include <cstdio>

#include <QDate>
#include <QImage>
#include <QPainter>

#include "bench_series.h"
#include "bench_cells.h"
#include "bench_messages.h"
#include "bench_support.h"
#include "calendar/blocks.h"
#include "calendar/paint.h"
#include "calendars/calendar_set.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "canvas/qt_canvas.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace {

struct t_screen {
    int w, h;
};
constexpr t_screen full_hd{1920, 1080}, uhd{3840, 2160};
// The panel holds the paint box inside a one-pixel bevel.
constexpr int bevel = 1;
// Where the paint box lies in the window: below the menu and the labels,
// inside the frame.
constexpr int window_top = 60, window_margin = 8;

using bench::day_cell;
using bench::month_cell;
using bench::t_cell;

// Where the centre of the paint box falls, in parts of the top-level block
// (ux, uy) plus pixels (dx, dy) at the view's size.
struct t_centre {
    double ux, uy, dx = 0, dy = 0;
};

t_centre middle_of_day(QDate date)
{
    const t_cell day = day_cell(date);
    return {day.x + day.w * 0.5, day.y + day.h * 0.5};
}

// A little under the top edge of the date's month, in the middle of its
// width: at the largest sizes the month's title fills the screen.
constexpr double below_month_top_px = 100;
t_centre under_month_title(QDate date)
{
    const t_cell month = month_cell(date);
    return {month.x + month.w * 0.5, month.y, 0, below_month_top_px};
}

std::unique_ptr<navigation::t_block_mover> mover_on(const settings::t_settings& s, t_screen screen,
                                                    const t_centre& c, double size)
{
    const double cx = screen.w / 2, cy = screen.h / 2;
    const double pos_x = cx - (c.ux * size + c.dx);
    const double pos_y = cy - (c.uy * size + c.dy);
    return std::make_unique<navigation::t_block_mover>(s, pos_x, pos_y, size, size, cx, cy);
}

QDate mid_june_next_year() { return QDate(QDate::currentDate().year() + 1, 6, 15); }

// count messages over the four years shown, most on days, some on years,
// months, hours and quarter-hours, with texts of ordinary length. With
// 20,000 every visible block of the day grid carries about a dozen.
// With a long message, one more of 1,000,000 bytes on 15 June next year.
constexpr std::size_t long_message_bytes = 1000000;

const messages::t_mess_list& spread_messages(int count, bool long_message = false)
{
    static std::map<std::pair<int, bool>, messages::t_mess_list> lists;
    messages::t_mess_list& list = lists[{count, long_message}];
    if (list.count() > 0 || (count == 0 && !long_message))
        return list;
    if (long_message) {
        const QDate d = mid_june_next_year();
        std::string text;
        while (text.size() < long_message_bytes)
            text += "A very long message pasted by mistake, word after word. ";
        text.resize(long_message_bytes);
        list.add(std::make_unique<messages::t_list_itm>(text, d.year(), d.month(), d.day(), -1, -1));
    }
    bench::add_spread_messages(list, count);
    return list;
}

// Three calendars holding count events between them over the four years
// shown, as subscriptions bring them: holidays on days, a club's fixtures on
// hours, a team's meetings on quarter-hours.
const calendars::t_shown_calendars& spread_calendars(int count)
{
    static std::map<int, calendars::t_shown_calendars> made;
    calendars::t_shown_calendars& shown = made[count];
    if (!shown.empty() || count == 0)
        return shown;
    const QDate first(QDate::currentDate().year(), 1, 1);
    const int span = int(first.daysTo(first.addYears(4)));
    constexpr int calendars_count = 3;
    const std::array<uint32_t, calendars_count> colours = {0x1B7F3B, 0xD35400, 0x00838F};
    for (int c = 0; c < calendars_count; ++c) {
        std::vector<calendars::t_event> events;
        const int n = count / calendars_count;
        for (int i = 0; i < n; ++i) {
            const QDate d = first.addDays(int(int64_t(i) * span / n));
            const int hr = c == 0 ? -1 : 8 + (i * 7) % 12;
            const int qtr = c == 2 ? (i % 4) * 15 : -1;
            events.push_back({{d.year(), d.month(), d.day(), hr, qtr}, double(i),
                              "Event " + std::to_string(i) + " of calendar " + std::to_string(c + 1)});
        }
        shown.push_back({std::make_shared<const calendars::t_calendar_events>(std::move(events)), colours[size_t(c)],
                         "calendar " + std::to_string(c + 1)});
    }
    return shown;
}

// How the pass reaches the pixels: the canvas writing the image directly
// and keeping its caches, everything through QPainter (as on a widget), or
// a canvas made afresh for every pass (caches always empty).
// Or, as a window would: through t_qt_buffered_canvas, onto a surface like
// the window's backing store (an image a little larger than the paint box,
// which lies at an offset in it): drawn there directly, as on a screen at one
// pixel per pixel (in bands on several threads, or on this thread alone), or
// into the box's image and then copied, as on a scaled one.
// window_at_ratio_2 and its one-thread twin: the window's way on a screen
// at a device pixel ratio of 2, the box's logical size that of the screen
// entry, its pixels twice as many each way.
enum class t_way { direct, qpainter, fresh_canvas, window, window_one_thread, buffered, ratio_2, ratio_2_one_thread };

const char* way_name(t_way way)
{
    switch (way) {
    case t_way::direct: return "";
    case t_way::qpainter: return "/through_qpainter";
    case t_way::fresh_canvas: return "/fresh_canvas_per_pass";
    case t_way::window: return "/window";
    case t_way::window_one_thread: return "/window_one_thread";
    case t_way::buffered: return "/buffered_then_copied";
    case t_way::ratio_2: return "/window_at_ratio_2";
    case t_way::ratio_2_one_thread: return "/window_at_ratio_2_one_thread";
    }
    return "";
}

struct t_view_spec {
    double size;
    int graphics_level;
    int messages;
    t_way way = t_way::direct;
    t_screen screen = full_hd;
    // Empty: the middle of 15 June next year.
    std::optional<t_centre> centre = std::nullopt;
    bool long_message = false;
    int calendar_events = 0;  // in three shown calendars
    // Repeating messages for ever from 1 January of this year: weekly ones
    // on two working days each, daily ones at an hour or on the day.
    int weekly_series = 0;
    int daily_series = 0;
};


bool default_settings(benchmark::State& state, settings::t_settings& s, int graphics_level)
{
    s = settings::default_settings(QUILL_PROGRAM_DIR);
    if (QImage(QString::fromStdString(s.background_bitmap_file)).isNull()) {
        state.SkipWithError("no default background bitmap in the program folder");
        return false;
    }
    s.graphics_level = uint8_t(graphics_level);
    return true;
}

// One pass of a view the way it says; the painter and canvas of the direct
// ways are the caller's, kept from pass to pass.
class t_view_painter {
public:
    t_view_painter(const settings::t_settings& s, const messages::t_mess_list& list, t_screen screen, t_way way,
                   const calendars::t_shown_calendars* shown = nullptr,
                   const messages::t_mess_list* occurrences = nullptr)
        : s_(s), list_(list), shown_(shown), occurrences_(occurrences), screen_(screen), way_(way),
          image_(screen.w, screen.h, QImage::Format_ARGB32_Premultiplied),
          widget_(screen.w + window_margin, screen.h + window_top, QImage::Format_ARGB32_Premultiplied)
    {
        if (scaled()) {
            widget_ = QImage(2 * widget_.width(), 2 * widget_.height(), widget_.format());
            widget_.setDevicePixelRatio(2.0);
        }
        image_.fill(Qt::white);
        widget_.fill(Qt::white);
        painter_.begin(&image_);
        canvas_.set_direct_pixels(way != t_way::qpainter);
        canvas_.begin(painter_);
        box_.set_direct_onto_target(way == t_way::window || way == t_way::window_one_thread);
        if (way == t_way::window_one_thread || way == t_way::ratio_2_one_thread)
            box_.set_bands(1);
    }

    ~t_view_painter()
    {
        canvas_.end();
        painter_.end();
    }

    int pass(navigation::t_block_mover& mover)
    {
        const int w = screen_.w, h = screen_.h, pw = w + 2 * bevel, ph = h + 2 * bevel;
        if (way_ == t_way::window || way_ == t_way::window_one_thread || way_ == t_way::buffered || scaled()) {
            int blocks = 0;
            QPainter target(&widget_);
            // As on a widget, whose painter reaches only the widget.
            target.translate(window_margin / 2, window_top - window_margin / 2);
            target.setClipRect(0, 0, w, h);
            box_.paint(target, w, h, scaled() ? 2.0 : 1.0, [&](canvas::t_canvas& canvas) {
                const calendar::t_paint_inputs in{canvas, s_, list_, w, h, pw, ph, true, false, nullptr, {}, shown_,
                                                  occurrences_};
                blocks = calendar::paint_calendar(in, mover).blocks_built;
            });
            return blocks;
        }
        if (way_ == t_way::fresh_canvas) {
            canvas::t_qt_canvas fresh(painter_);
            const calendar::t_paint_inputs in{fresh, s_, list_, w, h, pw, ph, true, false, nullptr, {}, shown_,
                                              occurrences_};
            return calendar::paint_calendar(in, mover).blocks_built;
        }
        const calendar::t_paint_inputs in{canvas_, s_, list_, w, h, pw, ph, true, false, nullptr, {}, shown_,
                                          occurrences_};
        return calendar::paint_calendar(in, mover).blocks_built;
    }

    // What the window does in the idle time before a pass it knows is coming
    // (a zoom's next step): the box prepares the texts of that pass. Only the
    // window's ways have a box.
    void prepare(const navigation::t_block_mover& next)
    {
        if (way_ != t_way::window && way_ != t_way::window_one_thread)
            return;
        navigation::t_block_mover mover = next;
        const int w = screen_.w, h = screen_.h, pw = w + 2 * bevel, ph = h + 2 * bevel;
        box_.prepare(h, [&](canvas::t_canvas& canvas) {
            const calendar::t_paint_inputs in{canvas, s_, list_, w, h, pw, ph, true, false, nullptr};
            calendar::paint_calendar(in, mover);
        });
    }

    // The last pass's pixels, for a look at what a view shows.
    void save(const std::string& path) const
    {
        (way_ == t_way::buffered ? box_.image() : way_ == t_way::direct ? image_ : widget_)
            .save(QString::fromStdString(path));
    }

private:
    bool scaled() const { return way_ == t_way::ratio_2 || way_ == t_way::ratio_2_one_thread; }

    const settings::t_settings& s_;
    const messages::t_mess_list& list_;
    const calendars::t_shown_calendars* shown_;
    const messages::t_mess_list* occurrences_;
    t_screen screen_;
    t_way way_;
    QImage image_, widget_;
    QPainter painter_;
    canvas::t_qt_canvas canvas_;
    canvas::t_qt_buffered_canvas box_;
};

// With QUILL_BENCH_IMAGES set to a folder, each view leaves its last pass
// there as a PNG file named after the entry.
void save_if_asked(const t_view_painter& view, std::string name)
{
    const QByteArray folder = qgetenv("QUILL_BENCH_IMAGES");
    if (folder.isEmpty())
        return;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), ':', '-');
    view.save(folder.toStdString() + "/" + name + ".png");
}

void display(benchmark::State& state, const t_view_spec& v, const std::string& name)
{
    settings::t_settings s;
    if (!default_settings(state, s, v.graphics_level))
        return;
    const t_centre centre = v.centre.value_or(middle_of_day(mid_june_next_year()));
    auto mover = mover_on(s, v.screen, centre, v.size);
    const bool series = v.weekly_series + v.daily_series > 0;
    t_view_painter view(s, spread_messages(v.messages, v.long_message), v.screen, v.way,
                        &spread_calendars(v.calendar_events),
                        series ? &bench::spread_occurrences(v.weekly_series, v.daily_series).texts() : nullptr);
    int blocks = 0;
    for (auto _ : state) {
        blocks = view.pass(*mover);
        benchmark::ClobberMemory();
    }
    state.counters["blocks_built"] = blocks;
    save_if_asked(view, name);
}

constexpr int level_3d = 2;

// The CPU time of all the process's threads, in microseconds: what a pass
// costs the machine, bands and helper threads included.
double process_cpu_us()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

struct t_frame_time {
    double wall_us = 0, cpu_us = 0;
    // When the pass began, in seconds of CLOCK_MONOTONIC (perf's -k CLOCK_MONOTONIC).
    double start_s = 0;
};

double monotonic_s()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

t_frame_time time_pass(t_view_painter& view, navigation::t_block_mover& mover)
{
    const double cpu = process_cpu_us();
    const double start_s = monotonic_s();
    const auto start = std::chrono::steady_clock::now();
    view.pass(mover);
    benchmark::ClobberMemory();
    const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return {wall, process_cpu_us() - cpu, start_s};
}

// With QUILL_BENCH_FRAME_CLOCK set, a cold sequence tells on stderr when its
// worst frame ran, so that a profile of the whole run can be cut down to it:
//   perf record -k CLOCK_MONOTONIC ...; perf report --time START,END
void tell_worst_frame(const std::string& name, const std::vector<t_frame_time>& frames, double size)
{
    if (qEnvironmentVariableIsEmpty("QUILL_BENCH_FRAME_CLOCK") || frames.empty())
        return;
    const auto worst = std::max_element(frames.begin(), frames.end(),
                                        [](const t_frame_time& a, const t_frame_time& b) { return a.wall_us < b.wall_us; });
    std::fprintf(stderr, "%s: worst frame %.0f us at size %.0f, monotonic %.6f,%.6f\n", name.c_str(), worst->wall_us,
                 size, worst->start_s, worst->start_s + worst->wall_us * 1e-6);
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// The worst and the median of a sequence's frames, in wall and CPU time.
void report_frames(benchmark::State& state, const std::vector<double>& wall, const std::vector<double>& cpu,
                   const std::vector<std::unique_ptr<navigation::t_block_mover>>& frames)
{
    const auto worst = std::max_element(wall.begin(), wall.end());
    state.counters["frames"] = double(frames.size());
    state.counters["worst_frame_size"] = frames[size_t(worst - wall.begin())]->get_size_x();
    state.counters["worst_frame_us"] = *worst;
    state.counters["median_frame_us"] = median(wall);
    state.counters["worst_frame_cpu_us"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["median_frame_cpu_us"] = median(cpu);
}

using t_frames = std::vector<std::unique_ptr<navigation::t_block_mover>>;

// A held auto-zoom around the middle of 15 June next year: sizes from the
// lower limit up to the upper one by a factor of 1.2, one pass each.
constexpr double auto_zoom_factor = 1.2;

t_frames auto_zoom_frames(const settings::t_settings& s)
{
    const t_centre centre = middle_of_day(mid_june_next_year());
    t_frames frames;
    const auto limits = mover_on(s, full_hd, centre, 1);
    for (double size = limits->lower_size_limit(); size <= limits->upper_size_limit(); size *= auto_zoom_factor)
        frames.push_back(mover_on(s, full_hd, centre, size));
    return frames;
}

// Key zooms from the view a fresh start opens with: each key press a zoom
// step of its own, 40 in and then 40 out.
constexpr int key_zoom_steps = 40;

navigation::t_block_mover opening_view(const settings::t_settings& s)
{
    const navigation::t_view v = settings::default_view(full_hd.w, full_hd.h);
    return navigation::t_block_mover(s, v.pos_x, v.pos_y, v.size_x, v.size_y, v.cen_x, v.cen_y);
}

t_frames key_zoom_frames(const settings::t_settings& s)
{
    navigation::t_block_mover mover = opening_view(s);
    t_frames frames;
    for (const bool in : {true, false})
        for (int i = 0; i < key_zoom_steps; ++i) {
            mover.init_zoom(in);
            navigation::zoom_step(mover);
            frames.push_back(std::make_unique<navigation::t_block_mover>(mover));
        }
    return frames;
}

// The warm auto-zoom: the canvas is warmed by one run of the sequence first,
// then each frame's time is the median over the iterations; the counters
// give the worst and the median of those.
void auto_zoom(benchmark::State& state, int graphics_level, int message_count, t_way way)
{
    settings::t_settings s;
    if (!default_settings(state, s, graphics_level))
        return;
    const t_frames frames = auto_zoom_frames(s);
    t_view_painter view(s, spread_messages(message_count), full_hd, way);
    for (const auto& m : frames)
        view.pass(*m);
    std::vector<std::vector<double>> wall(frames.size()), cpu(frames.size());
    for (auto _ : state) {
        for (size_t i = 0; i < frames.size(); ++i) {
            const t_frame_time t = time_pass(view, *frames[i]);
            wall[i].push_back(t.wall_us);
            cpu[i].push_back(t.cpu_us);
        }
    }
    std::vector<double> wall_medians, cpu_medians;
    for (size_t i = 0; i < frames.size(); ++i) {
        wall_medians.push_back(median(wall[i]));
        cpu_medians.push_back(median(cpu[i]));
    }
    report_frames(state, wall_medians, cpu_medians, frames);
}

// A zoom as users meet it: a paint box made afresh and kept for the
// sequence, as the window keeps it, drawing each frame of the sequence once,
// every size for the first time. The sequence runs on a thread of its own,
// new for each repetition, so that nothing Qt keeps per thread (its fonts
// and their glyphs) is left from an earlier one: only the font database,
// which a program loads once at its start, is shared. With an opening view,
// that is drawn first, untimed, as the window opens.
void cold_zoom(benchmark::State& state, int message_count, t_way way, t_frames (*make_frames)(const settings::t_settings&),
               bool opening)
{
    settings::t_settings s;
    if (!default_settings(state, s, level_3d))
        return;
    const t_frames frames = make_frames(s);
    const messages::t_mess_list& list = spread_messages(message_count);
    std::vector<double> wall, cpu, ahead_cpu;
    for (auto _ : state) {
        std::vector<t_frame_time> times;
        std::thread fresh([&] {
            t_view_painter view(s, list, full_hd, way);
            if (opening) {
                navigation::t_block_mover first = opening_view(s);
                view.pass(first);
            } else if (!frames.empty()) {
                // A held zoom begins with a press, which draws nothing and
                // prepares the pass of the first tick, 230 ms later.
                const double before = process_cpu_us();
                view.prepare(*frames[0]);
                ahead_cpu.push_back(process_cpu_us() - before);
            }
            for (size_t i = 0; i < frames.size(); ++i) {
                const t_frame_time t = time_pass(view, *frames[i]);
                times.push_back(t);
                wall.push_back(t.wall_us);
                cpu.push_back(t.cpu_us);
                // The idle time between steps, as the window spends it.
                if (i + 1 < frames.size()) {
                    const double before = process_cpu_us();
                    view.prepare(*frames[i + 1]);
                    ahead_cpu.push_back(process_cpu_us() - before);
                }
            }
        });
        fresh.join();
        const auto worst = std::max_element(times.begin(), times.end(), [](const auto& a, const auto& b) {
            return a.wall_us < b.wall_us;
        });
        const std::string label = std::string(opening ? "key_zoom" : "auto_zoom") + "/messages:" +
                                  std::to_string(message_count) + way_name(way) + "_cold";
        tell_worst_frame(label, times, frames[size_t(worst - times.begin())]->get_size_x());
    }
    // One sequence per repetition: the frames of all iterations together.
    report_frames(state, wall, cpu, frames);
    if (!ahead_cpu.empty())
        state.counters["median_prepare_cpu_us"] = median(ahead_cpu);
}

std::string view_name(const t_view_spec& v, const char* what = "")
{
    static const std::array<const char*, 3> levels = {"minimal", "2D", "3D"};
    std::string name = "display";
    if (v.screen.w != full_hd.w)
        name.append("/").append(std::to_string(v.screen.w)).append("x").append(std::to_string(v.screen.h));
    name.append(what).append("/size:").append(std::to_string(int(v.size)));
    name.append("/").append(levels[size_t(v.graphics_level)]);
    name.append("/messages:").append(std::to_string(v.messages));
    if (v.long_message)
        name.append("+1MB");
    if (v.calendar_events > 0)
        name.append("/calendars:3/events:").append(std::to_string(v.calendar_events));
    if (v.weekly_series + v.daily_series > 0)
        name.append("/series:").append(std::to_string(v.weekly_series)).append("w+").append(
            std::to_string(v.daily_series)).append("d");
    name.append(way_name(v.way));
    return name;
}

void register_view(const t_view_spec& v, const char* what)
{
    const std::string name = view_name(v, what);
    benchmark::RegisterBenchmark(name.c_str(), [v, name](benchmark::State& st) { display(st, v, name); })
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

// Every view is also drawn the plain way, everything through QPainter on one
// thread (as a program would draw it with no canvas of its own), registered
// beside the first entry of the view: the table gives each entry as a
// multiple of that too (reference_of()).
void add_view(const t_view_spec& v, const char* what = "")
{
    static std::set<std::string> plain_registered;
    t_view_spec plain = v;
    plain.way = t_way::qpainter;
    const bool plain_new = plain_registered.insert(view_name(plain, what)).second;
    if (v.way != t_way::qpainter)
        register_view(v, what);
    if (plain_new)
        register_view(plain, what);
}

// The entry of the same view (or sequence) drawn through QPainter on one
// thread: the name with its way replaced by through_qpainter, the row of a
// frame counter kept.
std::string reference_of(const std::string& entry)
{
    const std::string plain = way_name(t_way::qpainter);
    std::string name = entry, row;
    if (const auto bracket = name.find(" ["); bracket != std::string::npos) {
        row = name.substr(bracket);
        name.resize(bracket);
    }
    // Through QPainter nothing is prepared ahead: no figure to divide by.
    if (row.find("prepare") != std::string::npos)
        return {};
    // Fixed iteration counts are part of the name: "/iterations:N" at its end.
    if (const auto at = name.find("/iterations:"); at != std::string::npos) {
        row = name.substr(at) + row;
        name.resize(at);
    }
    if (name.starts_with("auto_zoom/") || name.starts_with("key_zoom/")) {
        // ".../messages:N/<way>_cold" and "_warm".
        const auto slash = name.rfind('/'), underscore = name.rfind('_');
        if (slash == std::string::npos || underscore == std::string::npos || underscore < slash)
            return {};
        return name.substr(0, slash) + plain + name.substr(underscore) + row;
    }
    if (!name.starts_with("display"))
        return {};
    for (const t_way way : {t_way::window_one_thread, t_way::window, t_way::fresh_canvas, t_way::buffered,
                            t_way::ratio_2_one_thread, t_way::ratio_2, t_way::qpainter})
        if (name.ends_with(way_name(way))) {
            name.resize(name.size() - std::string(way_name(way)).size());
            break;
        }
    return name + plain + row;
}

void register_all()
{
    bench::register_fill();
    const std::array sizes = {175.0, 500.0, 4800.0, 26600.0, 95000.0, 190000.0};
    // Every level of view: the canvas on an image of its own, and as the
    // window draws it.
    for (t_way way : {t_way::direct, t_way::window})
        for (double size : sizes)
            for (int g = 0; g < 3; ++g)
                for (int messages : {0, 2000})
                    add_view({size, g, messages, way});
    // The slowest views the other ways, to show what the direct path and
    // the caches are worth; the window's way on one thread, through the
    // box's image, and on a scaled screen.
    for (double size : {4800.0, 26600.0})
        for (t_way way : {t_way::fresh_canvas, t_way::window_one_thread, t_way::buffered, t_way::ratio_2,
                          t_way::ratio_2_one_thread})
            add_view({size, level_3d, 2000, way});
    // A view light enough for two or three bands, where what each band
    // costs whatever it draws weighs most: the window's way on one thread.
    add_view({95000.0, level_3d, 2000, t_way::window_one_thread});
    // Three shown calendars of 20,000 events between them, beside the messages.
    for (t_way way : {t_way::direct, t_way::window})
        for (double size : sizes)
            for (int messages : {2000, 20000})
                add_view({size, level_3d, messages, way, full_hd, std::nullopt, false, 20000});
    // 50 weekly and 20 daily repeating messages over the four years (about
    // 40,000 occurrences), beside 2,000 messages: the canvas alone and the
    // window's way, and the busiest views on one thread.
    for (t_way way : {t_way::direct, t_way::window})
        for (double size : sizes)
            add_view({size, level_3d, 2000, way, full_hd, std::nullopt, false, 0, 50, 20});
    for (double size : {4800.0, 26600.0})
        add_view({size, level_3d, 2000, t_way::window_one_thread, full_hd, std::nullopt, false, 0, 50, 20});
    // The costs that grow with the whole list, not with what is drawn.
    for (double size : {4800.0, 26600.0})
        for (t_way way : {t_way::direct, t_way::window, t_way::window_one_thread, t_way::buffered})
            add_view({size, level_3d, 20000, way});
    // Every level's busiest view at 200,000 messages, to set beside the same
    // at 2,000: what is drawn is the same, only the list is larger.
    for (double size : sizes)
        add_view({size, level_3d, 200000, t_way::window});
    // Today's day grid, where the present blocks are drawn.
    const QDate today = QDate::currentDate();
    for (t_way way : {t_way::direct, t_way::window, t_way::window_one_thread, t_way::buffered})
        add_view({26600, level_3d, 2000, way, full_hd, middle_of_day(today)}, "/today");
    // A message of a million bytes on the day in view, among 2,000: it costs
    // what its visible start costs.
    for (double size : {26600.0, 95000.0})
        for (t_way way : {t_way::direct, t_way::window, t_way::window_one_thread})
            add_view({size, level_3d, 2000, way, full_hd, std::nullopt, true});
    // One month title over the whole screen, the only block drawn.
    for (t_way way : {t_way::direct, t_way::window, t_way::window_one_thread, t_way::buffered})
        add_view({200000, level_3d, 0, way, full_hd, under_month_title(mid_june_next_year())}, "/giant_title");
    // The busiest view on a screen of four times the pixels, and a fill of
    // that image for comparison (the baseline stays the 1920 x 1080 fill).
    benchmark::RegisterBenchmark("fill/3840x2160", [](benchmark::State& st) {
        QImage image(uhd.w, uhd.h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bench::fill_baseline(st, image);
    })->Unit(benchmark::kMicrosecond);
    for (t_way way : {t_way::direct, t_way::window, t_way::window_one_thread, t_way::buffered})
        add_view({4800, level_3d, 2000, way, uhd});
    // A fill of a quarter of the pixels, small enough for the cache: four
    // times it is what the baseline would cost from the cache, and tells
    // how much of the baseline is waiting for memory on this machine.
    benchmark::RegisterBenchmark("fill/960x540", [](benchmark::State& st) {
        QImage image(full_hd.w / 2, full_hd.h / 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        bench::fill_baseline(st, image);
    })->Unit(benchmark::kMicrosecond);
    // A held auto-zoom, a few sequences per repetition.
    constexpr int sequences = 3;
    for (int messages : {2000, 20000})
        for (t_way way : {t_way::window, t_way::window_one_thread, t_way::buffered, t_way::qpainter}) {
            const std::string name = "auto_zoom/3D/messages:" + std::to_string(messages) + way_name(way) + "_warm";
            benchmark::RegisterBenchmark(name.c_str(), [messages, way](benchmark::State& st) {
                auto_zoom(st, level_3d, messages, way);
            })->Unit(benchmark::kMillisecond)->Iterations(sequences)->MeasureProcessCPUTime()->UseRealTime();
        }
    // The same from a fresh start, each size drawn once, and key zooms.
    // At 200,000 messages the window's way only, beside the same at 2,000.
    for (int messages : {2000, 200000})
        for (t_way way : {t_way::window, t_way::window_one_thread, t_way::qpainter}) {
            if (messages != 2000 && way != t_way::window)
                continue;
            const std::string suffix = "/messages:" + std::to_string(messages) + way_name(way) + "_cold";
            benchmark::RegisterBenchmark(("auto_zoom/3D" + suffix).c_str(), [way, messages](benchmark::State& st) {
                cold_zoom(st, messages, way, auto_zoom_frames, false);
            })->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
            benchmark::RegisterBenchmark(("key_zoom/3D" + suffix).c_str(), [way, messages](benchmark::State& st) {
                cold_zoom(st, messages, way, key_zoom_frames, true);
            })->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
        }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    register_all();
    return bench::run_with_ratios(argc, argv, {reference_of, "x qpainter"});
}
