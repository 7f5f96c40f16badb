// Find with 100,000 messages, next to the baseline of one fill of a
// 1920 x 1080 image (see README.md beside this file):
// - the index a find reads when its line opens (every message folded once),
//   alone and with 20,000 events of a shown calendar beside the messages;
// - a search pass as typing a letter runs it: one letter that every message
//   holds (all 100,000 found, every block lit), and a word few hold;
// - the display pass of the busiest day view (size 4800, 1920 x 1080, 2D)
//   without highlights and with every block lit, so that the cost of the
//   lookup of each drawn block shows beside the pass it adds to.
#include <memory>
#include <string>
#include <vector>

#include <QDate>
#include <QImage>
#include <QPainter>

#include "bench_messages.h"
#include "bench_support.h"
#include "calendar/paint.h"
#include "canvas/qt_canvas.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "navigation/block_place.h"
#include "platform/datetime.h"
#include "session/find_index.h"
#include "session/find_session.h"
#include "session/find_sources.h"
#include "settings/settings.h"

namespace {

constexpr int message_count = 100000;
constexpr int event_count = 20000;
constexpr int screen_w = 1920, screen_h = 1080;
constexpr double day_view_size = 4800;

// Spread over the four years shown as the display benchmark spreads its
// messages: most on days, some on years, months, hours and quarter-hours.
const messages::t_mess_list& spread_messages()
{
    static messages::t_mess_list list;
    if (list.count() > 0)
        return list;
    bench::add_spread_messages(list, message_count);
    return list;
}

// One shown calendar's all-day events, spread over the four years as the messages are.
const calendars::t_shown_calendars& spread_events()
{
    static calendars::t_shown_calendars shown;
    if (!shown.empty())
        return shown;
    const QDate first(QDate::currentDate().year(), 1, 1);
    const int span = int(first.daysTo(first.addYears(4)));
    std::vector<calendars::t_event> events;
    for (int i = 0; i < event_count; ++i) {
        const QDate d = first.addDays(int(int64_t(i) * span / event_count));
        events.push_back({{d.year(), d.month(), d.day(), -1, -1}, 0, "Event " + std::to_string(i) + ": rehearsal"});
    }
    shown.push_back({std::make_shared<const calendars::t_calendar_events>(std::move(events)), 0x2060C0, "Choir"});
    return shown;
}

platform::t_date_time now() { return platform::now(); }

session::t_find_places places(bool with_events)
{
    return {spread_messages(), nullptr, with_events ? &spread_events() : nullptr};
}

void find_index(benchmark::State& state, bool with_events)
{
    const messages::t_mess_list& list = spread_messages();
    session::t_calendars_source events;
    events.follow(with_events ? &spread_events() : nullptr);
    for (auto _ : state) {
        session::t_find_index index;
        const session::t_own_messages_source own(list);
        index.refresh({&own, &events}, QDate::currentDate().year());
        benchmark::DoNotOptimize(index.texts());
    }
}

// The index is read once, before the timing, as the line's opening does.
void find_search(benchmark::State& state, const std::string& typed, bool with_events = false)
{
    session::t_find_session find;
    find.set_query(typed, places(with_events), now());
    size_t found = 0;
    for (auto _ : state) {
        find.set_query(typed, places(with_events), now());
        found = find.order().count();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// The middle of 15 June next year's day block at the day view's size.
std::unique_ptr<navigation::t_block_mover> day_view(const settings::t_settings& s)
{
    const int year = QDate::currentDate().year();
    auto mover = std::make_unique<navigation::t_block_mover>(s, 0, 0, day_view_size, day_view_size, screen_w / 2,
                                                             screen_h / 2);
    navigation::centre_block(*mover, {year + 1, 6, 15, -1, -1}, year);
    return mover;
}

void display(benchmark::State& state, bool lit)
{
    settings::t_settings s = settings::default_settings(QUILL_PROGRAM_DIR);
    if (QImage(QString::fromStdString(s.background_bitmap_file)).isNull()) {
        state.SkipWithError("no default background bitmap in the program folder");
        return;
    }
    const messages::t_mess_list& list = spread_messages();
    session::t_find_session find;
    find.set_query("d", list, now());
    auto mover = day_view(s);
    QImage image(screen_w, screen_h, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    canvas::t_qt_canvas canvas;
    canvas.set_direct_pixels(true);
    canvas.begin(painter);
    int blocks = 0;
    for (auto _ : state) {
        calendar::t_paint_inputs in{canvas, s, list, screen_w, screen_h, screen_w + 2, screen_h + 2, true, false};
        in.lit = lit ? find.lit() : nullptr;
        blocks = calendar::paint_calendar(in, *mover).blocks_built;
        benchmark::ClobberMemory();
    }
    canvas.end();
    painter.end();
    state.counters["blocks_built"] = blocks;
    const QByteArray folder = qgetenv("QUILL_BENCH_IMAGES");
    if (!folder.isEmpty())
        image.save(folder + (lit ? "/find_display_lit.png" : "/find_display.png"));
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    benchmark::RegisterBenchmark("find_index/messages:100000", [](benchmark::State& st) { find_index(st, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("find_index/messages:100000/events:20000",
                                 [](benchmark::State& st) { find_index(st, true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("find_search/letter_all_hold/messages:100000",
                                 [](benchmark::State& st) { find_search(st, "d"); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("find_search/letter_all_hold/messages:100000/events:20000",
                                 [](benchmark::State& st) { find_search(st, "e", true); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("find_search/word_few_hold/messages:100000",
                                 [](benchmark::State& st) { find_search(st, "message 4242:"); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("display/day_4800/messages:100000",
                                 [](benchmark::State& st) { display(st, false); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("display/day_4800/messages:100000/all_lit",
                                 [](benchmark::State& st) { display(st, true); })
        ->Unit(benchmark::kMicrosecond);
    return bench::run_with_ratios(argc, argv);
}
