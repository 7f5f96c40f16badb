// The Zoom Controls dialog: how it loads the three settings, what OK stores
// and that every other way out stores nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>
#include <string>
#include <vector>

#include "navigation/Zoom.h"

namespace {

// The settings belong to the fixture and outlast the form, so a test can read what was stored
// after run() has deleted the dialog.
struct ZoomDialogTest : testing::Test {
    settings::t_settings settings;

    // Runs the dialog as the main window does and lets `answer` act in it.
    int run(const std::function<void(TZoomForm&)>& answer)
    {
        auto* form = new TZoomForm(nullptr, settings);
        bool answered = false;
        // exec() blocks until the dialog closes, so the answer is queued beforehand and runs in
        // the dialog's own event loop. The form is the timer's context object: deleting it cancels
        // a pending call, so the three-second timer below cannot reach a form that is gone.
        QTimer::singleShot(0, form, [&] {
            if (QApplication::activeModalWidget() == form) {
                answered = true;
                answer(*form);
            }
        });
        QTimer::singleShot(3000, form, [form] { form->done(-1); });  // never hang on a failure
        // When the time limit ends the dialog, the result is -1, neither Accepted nor Rejected, so
        // the caller's check fails as well.
        const int result = form->exec();
        delete form;
        EXPECT_TRUE(answered);
        return result;
    }
};

// The bars run from 0 to 9, so 12 shows as 9 and -3 as 0. OK stores what the bars show, not what
// was loaded, so the settings change here although no bar was moved.
TEST_F(ZoomDialogTest, OutOfRangeFrameRateShowsAtTheNearerEndAndOkStoresIt)
{
    settings.zoom_frame_rate = 12;
    settings.zoom_magnification = -3;
    settings.zoom_acceleration = 4;
    const int result = run([](TZoomForm& f) {
        EXPECT_EQ(f.FrameRateScrollBar->value(), 9);
        EXPECT_EQ(f.MagnificationScrollBar->value(), 0);
        EXPECT_EQ(f.AccelerationScrollBar->value(), 4);
        QTest::mouseClick(f.OKBitBtn, Qt::LeftButton);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(settings.zoom_frame_rate, 9);
    EXPECT_EQ(settings.zoom_magnification, 0);
    EXPECT_EQ(settings.zoom_acceleration, 4);
}

TEST_F(ZoomDialogTest, CancelEscapeAndCloseBoxStoreNothing)
{
    const std::vector<std::pair<const char*, std::function<void(TZoomForm&)>>> ways = {
        {"Cancel", [](TZoomForm& f) { QTest::mouseClick(f.BitBtn2, Qt::LeftButton); }},
        {"Esc", [](TZoomForm& f) { QTest::keyClick(f.focusWidget(), Qt::Key_Escape); }},
        {"close box", [](TZoomForm& f) { f.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        // 12 is outside the bar's range and shows as 9. Finding 12 again afterwards proves that
        // neither the clamped value nor the 3 set below was stored. The values are set anew for
        // each way out, so that one cannot affect the next.
        settings.zoom_frame_rate = 12;
        settings.zoom_magnification = 1;
        settings.zoom_acceleration = 2;
        const int result = run([&](TZoomForm& f) {
            f.FrameRateScrollBar->setValue(3);
            f.MagnificationScrollBar->setValue(8);
            f.AccelerationScrollBar->setValue(7);
            leave(f);
        });
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(settings.zoom_frame_rate, 12);
        EXPECT_EQ(settings.zoom_magnification, 1);
        EXPECT_EQ(settings.zoom_acceleration, 2);
    }
}

TEST_F(ZoomDialogTest, LoadsMaxThenMinThenPositionsBarByBar)
{
    settings.zoom_frame_rate = 3;
    // The three values differ from 0, since a bar already at 0 would report no change when set to
    // 0.
    settings.zoom_magnification = 5;
    settings.zoom_acceleration = 7;
    TZoomForm form(nullptr, settings);
    std::vector<std::string> events;
    const std::pair<const char*, QScrollBar*> bars[] = {{"frame", form.FrameRateScrollBar},
                                                        {"magnification", form.MagnificationScrollBar},
                                                        {"acceleration", form.AccelerationScrollBar}};
    // The handlers are connected before show(), because that is when the settings are loaded into
    // the bars. They keep their own copy of the name, as they run after this loop has ended.
    for (const auto& [name, bar] : bars) {
        const std::string n = name;
        QObject::connect(bar, &QScrollBar::rangeChanged, [&events, n](int min, int max) {
            events.push_back(n + " range " + std::to_string(min) + ".." + std::to_string(max));
        });
        QObject::connect(bar, &QScrollBar::valueChanged,
                         [&events, n](int value) { events.push_back(n + " = " + std::to_string(value)); });
    }
    form.show();
    // Each bar starts at 0, so Min := 0 and a clamping Max change show no
    // value event of their own.
    EXPECT_EQ(events, (std::vector<std::string>{"frame range 0..9", "magnification range 0..9",
                                                "acceleration range 0..9", "frame = 3", "magnification = 5",
                                                "acceleration = 7"}));
    // focusWidget() of a window names the child that gets the keys once the window is active, so
    // this holds even if it was not activated.
    EXPECT_EQ(form.focusWidget(), static_cast<QWidget*>(form.FrameRateScrollBar));
}

// From 4, the arrow key adds 1 and Page Down 2, giving 5 and then 7. The scroll bar has no use for
// Return, so the key goes up to the dialog, which presses its default button.
TEST_F(ZoomDialogTest, KeysMoveTheFocusedBarByOneAndPageByTwo)
{
    settings.zoom_frame_rate = 4;
    const int result = run([](TZoomForm& f) {
        QTest::keyClick(f.FrameRateScrollBar, Qt::Key_Right);
        EXPECT_EQ(f.FrameRateScrollBar->value(), 5);
        QTest::keyClick(f.FrameRateScrollBar, Qt::Key_PageDown);
        EXPECT_EQ(f.FrameRateScrollBar->value(), 7);
        QTest::keyClick(f.focusWidget(), Qt::Key_Return);  // the default button
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(settings.zoom_frame_rate, 7);
}

TEST_F(ZoomDialogTest, TabRunsFromOkThroughCancelToTheBarsInOrder)
{
    TZoomForm form(nullptr, settings);
    std::vector<QWidget*> chain;
    QWidget* w = form.OKBitBtn;
    for (int i = 0; i < 5; ++i) {
        chain.push_back(w);
        w = w->nextInFocusChain();
        // The focus chain also holds widgets that Tab does not stop at; they are skipped.
        while (w && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(chain, (std::vector<QWidget*>{form.OKBitBtn, form.BitBtn2, form.FrameRateScrollBar,
                                            form.MagnificationScrollBar, form.AccelerationScrollBar}));
    // After five stops the walk must be back at OK, which rules out a sixth one.
    EXPECT_EQ(w, static_cast<QWidget*>(form.OKBitBtn));
}

}  // namespace
