// The floor of a repaint in a real window: a bare widget that fills itself
// and does nothing else, laid out as the window lays out its paint box (a
// maximised main window with a menu bar, a one-pixel sunken frame round the
// widget and the bottom panel's height below it), repainted at the zoom's
// step interval and timed as the window's frame probe times a display pass.
// held_zoom.py runs it on the same display, in the same run, as the program
// it measures, and gives every figure of the window as a multiple of this.
//
// Usage: floor_widget --out FILE [--frames N] [--interval-ms MS]
// FILE gets the frame probe's lines (wall_us cpu_us zooming size, the size
// being the frame's number) and a last line "# proc_cpu_us C frames N size WxH":
// the process's whole CPU time from the first repaint asked for to the last
// one drawn, and the widget's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include <QApplication>
#include <QFrame>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The window's bottom panel (src/app/main_sizes.h).
constexpr int bottom_panel_height = 57;
// Time for the window manager to maximise the window before the first frame.
constexpr int settle_ms = 1000;

long long now_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

class t_floor : public QWidget {
public:
    t_floor(std::FILE* out, int frames) : out_(out), frames_(frames)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAutoFillBackground(false);
    }

    void next()
    {
        if (asked_ == 0)
            cpu_first_ns_ = now_ns(CLOCK_PROCESS_CPUTIME_ID);
        ++asked_;
        update();
    }

    bool done() const { return drawn_ >= frames_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const long long wall0 = now_ns(CLOCK_MONOTONIC), cpu0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
        {
            QPainter p(this);
            p.fillRect(rect(), QColor(shade_, 200, 255 - shade_));
        }
        shade_ = (shade_ + 1) & 0xFF;
        const long long wall1 = now_ns(CLOCK_MONOTONIC), cpu1 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
        if (asked_ == 0 || drawn_ >= frames_)
            return;  // the window's first showing, or after the last frame
        ++drawn_;
        std::fprintf(out_, "%lld %lld 1 %d\n", (wall1 - wall0) / 1000, (cpu1 - cpu0) / 1000, drawn_);
        if (drawn_ == frames_) {
            std::fprintf(out_, "# proc_cpu_us %lld frames %d size %dx%d\n",
                         (now_ns(CLOCK_PROCESS_CPUTIME_ID) - cpu_first_ns_) / 1000, drawn_, width(), height());
            std::fflush(out_);
        }
    }

private:
    std::FILE* out_;
    int frames_;
    int asked_ = 0, drawn_ = 0, shade_ = 0;
    long long cpu_first_ns_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::string out_path;
    int frames = 100, interval_ms = 230;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--out")
            out_path = argv[i + 1];
        else if (a == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--interval-ms")
            interval_ms = std::max(1, std::atoi(argv[i + 1]));
    }
    if (out_path.empty()) {
        std::fprintf(stderr, "usage: floor_widget --out FILE [--frames N] [--interval-ms MS]\n");
        return 2;
    }
    std::FILE* out = std::fopen(out_path.c_str(), "w");
    if (!out) {
        std::perror(out_path.c_str());
        return 1;
    }
    std::fprintf(out, "wall_us cpu_us zooming size\n");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* frame = new QFrame(central);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    auto* frame_layout = new QVBoxLayout(frame);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    auto* floor = new t_floor(out, frames);
    frame_layout->addWidget(floor);
    layout->addWidget(frame, 1);
    auto* bottom = new QWidget(central);
    bottom->setFixedHeight(bottom_panel_height);
    layout->addWidget(bottom);
    window.setCentralWidget(central);
    window.showMaximized();

    QTimer steps;
    steps.setInterval(interval_ms);
    QObject::connect(&steps, &QTimer::timeout, [&] {
        if (floor->done()) {
            steps.stop();
            app.quit();
            return;
        }
        floor->next();
    });
    QTimer::singleShot(settle_ms, [&] { steps.start(); });
    const int rc = app.exec();
    std::fclose(out);
    return rc;
}
