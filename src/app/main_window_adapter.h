/*
 * Translates between the numbers a settings file can hold and the live Qt window. Positions and
 * sizes count the window frame, while Qt's resize works without it, so the setters subtract the
 * frame's share. The normal bounds come from the form's placement object, which set_bounds also
 * goes through, and the other values are read from the form at each call. The adapter keeps only a
 * reference, so the form must outlive it.
 */
#pragma once
// The window as the settings file sees it (TMainForm's own adapter).
#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "app/Main.h"
#include "app/main_sizes.h"
#include "app/window_placement.h"
#include "settings/placement.h"
#include "settings/settings_file.h"

// What the settings file reads and writes of the window: its state, its
// outer bounds, the calendar area's size and the Hints check mark.
class TMainForm::t_window_adapter : public settings::t_settings_window {
public:
    explicit t_window_adapter(TMainForm& form) : f_(form) {}

    int window_state() const override
    {
        // Minimised is asked first because Qt can hold both flags at once: a maximised window that
        // was then minimised counts as 1.
        if (f_.isMinimized())
            return 1;
        return f_.isMaximized() ? 2 : 0;
    }
    void set_window_state(int state) override
    {
        const Qt::WindowStates states[] = {Qt::WindowNoState, Qt::WindowMinimized, Qt::WindowMaximized};
        // The clamp keeps the index inside the table: -1 gives the normal state and 5 gives
        // maximised.
        f_.setWindowState(states[std::clamp(state, 0, 2)]);
    }
    int left() const override { return f_.frameGeometry().x(); }
    // For a top-level window, move() sets the frame's corner, so the other coordinate is taken
    // from frameGeometry() too.
    void set_left(int value) override { f_.move(value, f_.frameGeometry().y()); }
    int top() const override { return f_.frameGeometry().y(); }
    void set_top(int value) override { f_.move(f_.frameGeometry().x(), value); }
    int outer_width() const override { return f_.frameGeometry().width(); }
    // With a frame 10 pixels wider than its content, an outer width of 410 resizes the content to
    // 400.
    void set_outer_width(int value) override { f_.resize(value - frame_width(), f_.height()); }
    int outer_height() const override { return f_.frameGeometry().height(); }
    int normal_left() const override { return f_.placement_->normal_outer().x(); }
    int normal_top() const override { return f_.placement_->normal_outer().y(); }
    int normal_outer_width() const override { return f_.placement_->normal_outer().width(); }
    int normal_outer_height() const override { return f_.placement_->normal_outer().height(); }
    void set_outer_height(int value) override { f_.resize(f_.width(), value - frame_height()); }
    void set_bounds(int left, int top, int outer_width, int outer_height) override
    {
        // The stored bounds pass through fit_placement first, with the screen areas now available
        // and a smallest size of 410 by 171 (2 * 205 and 3 * 57).
        f_.placement_->place_outer(settings::fit_placement(left, top, outer_width, outer_height,
                                                           app::t_window_placement::available_areas(),
                                                           QSize(app::main_form::min_outer_width, app::main_form::min_outer_height)));
    }
    double paint_box_width() const override { return f_.settled_paint_box_size().width(); }
    double paint_box_height() const override { return f_.settled_paint_box_size().height(); }
    bool hints_checked() const override { return f_.HintItm->isChecked(); }
    void set_hints_checked(bool checked) override { f_.HintItm->setChecked(checked); }
    int screen_width() const override { return screen().width(); }
    int screen_height() const override { return screen().height(); }

private:
    int frame_width() const { return f_.frameGeometry().width() - f_.width(); }
    int frame_height() const { return f_.frameGeometry().height() - f_.height(); }
    static QSize screen()
    {
        const QScreen* primary = QGuiApplication::primaryScreen();
        // Without a primary screen a fixed size is given, so that callers still get a width and
        // height above zero.
        return primary ? primary->geometry().size() : QSize(1024, 768);
    }

    TMainForm& f_;
};
