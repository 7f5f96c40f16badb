// The repaint with a bitmapped background: one display pass at a day-level
// view (size 4800, 3D, no messages) into a 1920 x 1080 image, once with a
// 4000 x 3000 BMP of 36 MB as the background, once with the default
// jade.bmp and once with the plain background colour, next to the baseline
// of one fill of the whole image.
#include <memory>
#include <string>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "bench_support.h"
#include "calendar/paint.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "canvas/qt_canvas.h"
#include "settings/settings.h"

namespace {

constexpr int paint_w = 1920, paint_h = 1080;
constexpr int panel_w = paint_w + 2, panel_h = paint_h + 2;
constexpr double day_level_size = 4800;
constexpr int large_w = 4000, large_h = 3000;

// A 24-bit BMP of large_w x large_h with a pattern that no codec shortcut
// can skip, written once per run.
std::string large_bitmap()
{
    static QTemporaryDir dir;
    static std::string path;
    if (!path.empty())
        return path;
    QImage picture(large_w, large_h, QImage::Format_RGB888);
    for (int y = 0; y < large_h; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < large_w; ++x) {
            row[3 * x] = uchar(x * 7 + y);
            row[3 * x + 1] = uchar(x ^ y);
            row[3 * x + 2] = uchar(y * 3);
        }
    }
    path = QDir(dir.path()).filePath("large.bmp").toStdString();
    picture.save(QString::fromStdString(path), "BMP");
    return path;
}

enum class t_background { large_bitmap, jade, colour };

void repaint(benchmark::State& state, t_background background)
{
    settings::t_settings s = settings::default_settings(QUILL_PROGRAM_DIR);
    s.graphics_level = 2;
    s.bitmapped_background = background != t_background::colour;
    if (background == t_background::large_bitmap)
        s.background_bitmap_file = large_bitmap();
    if (s.bitmapped_background && QImage(QString::fromStdString(s.background_bitmap_file)).isNull()) {
        state.SkipWithError("background bitmap missing");
        return;
    }
    const messages::t_mess_list list;
    // The first year's months at day level: the top-level block's left
    // part fills the paint box.
    navigation::t_block_mover mover(s, -0.1 * day_level_size, -0.1 * day_level_size, day_level_size,
                                    day_level_size, paint_w / 2, paint_h / 2);
    canvas::t_qt_buffered_canvas box;
    QImage widget(paint_w, paint_h, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter target(&widget);
        box.paint(target, paint_w, paint_h, 1.0, [&](canvas::t_canvas& canvas) {
            calendar::paint_calendar({canvas, s, list, paint_w, paint_h, panel_w, panel_h, true, false, nullptr},
                                     mover);
        });
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    benchmark::RegisterBenchmark("repaint/bitmap:4000x3000",
                                 [](benchmark::State& st) { repaint(st, t_background::large_bitmap); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("repaint/bitmap:jade",
                                 [](benchmark::State& st) { repaint(st, t_background::jade); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("repaint/background_colour",
                                 [](benchmark::State& st) { repaint(st, t_background::colour); })
        ->Unit(benchmark::kMicrosecond);
    return bench::run_with_ratios(argc, argv);
}
