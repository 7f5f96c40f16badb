#pragma once
// A main window for the settings file tests: it keeps what it is told and
// reports a calendar area that follows its outer size, as the real window's
// panels do.
#include <optional>

#include <QRect>

#include "settings/settings_file.h"

namespace test_support {

struct t_fake_settings_window : settings::t_settings_window {
    int state = 0;
    // The normal-state placement before the settings are applied.
    int x = 150, y = 30, width = 642, height = 446;
    // The normal bounds it reports while maximised or minimised; without
    // them those it was placed with.
    std::optional<QRect> normal;
    bool hints = false;
    int screen_w = 1366, screen_h = 768;
    // Frame, menu and the panels under the calendar.
    int frame_width = 9, frame_height = 100;

    int window_state() const override { return state; }
    void set_window_state(int s) override { state = s; }
    int left() const override { return x; }
    void set_left(int v) override { x = v; }
    int top() const override { return y; }
    void set_top(int v) override { y = v; }
    int outer_width() const override { return width; }
    void set_outer_width(int v) override { width = v; }
    int outer_height() const override { return height; }
    void set_outer_height(int v) override { height = v; }
    int normal_left() const override { return normal ? normal->x() : x; }
    int normal_top() const override { return normal ? normal->y() : y; }
    int normal_outer_width() const override { return normal ? normal->width() : width; }
    int normal_outer_height() const override { return normal ? normal->height() : height; }
    double paint_box_width() const override { return width - frame_width; }
    double paint_box_height() const override { return height - frame_height; }
    bool hints_checked() const override { return hints; }
    void set_hints_checked(bool c) override { hints = c; }
    int screen_width() const override { return screen_w; }
    int screen_height() const override { return screen_h; }
};

}  // namespace test_support
