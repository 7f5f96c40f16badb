#pragma once
// What the window tells a screen reader: the calendar area's name and the
// block at its middle, the edit line's name, the date/time panel as one text.
// The middle block is told when it changes and the zoom rests, not at every
// frame of a zoom.
#include <string>

#include "calendar/block_key.h"
#include "calendars/calendar_set.h"

class QFrame;
class QLineEdit;
class QWidget;

namespace app {

class t_window_accessibility {
public:
    // Names the parts and makes the panel one text without children.
    t_window_accessibility(QWidget* calendar, QLineEdit* message_edit, QFrame* date_time_panel);

    // After each paint: the block at the middle, its message and the shown
    // calendars' events on it.
    void centre_shown(const calendar::t_block_key& key, const std::string& message, bool zooming,
                      const calendars::t_shown_calendars& others = {});

private:
    QWidget* calendar_;
    QLineEdit* message_edit_;
    QFrame* panel_;
    calendar::t_block_key told_key_{};
    std::string told_description_;
    bool told_ = false;
};

}  // namespace app
