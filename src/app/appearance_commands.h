#pragma once
// The appearance commands of the Options menu. Each edits fields of the
// settings record through a dialog and returns true when the user confirmed,
// so that the caller repaints the calendar; Cancel changes nothing.
// The font and colour dialogs are the main window's two shared objects, which
// keep their last values from one command to the next.
#include "settings/settings.h"

class QWidget;

namespace widgets {
class t_font_dialog;
class t_colour_dialog;
}  // namespace widgets

namespace app {

// Typeface and colour of the block titles only: their size and style are the
// block drawing's. Western outline faces; size and style lists hidden.
bool set_titles_font(QWidget* parent, widgets::t_font_dialog& dialog, settings::t_settings& settings);
// Face, colour, size (5..18 points) and the whole style set of the messages.
bool set_messages_font(QWidget* parent, widgets::t_font_dialog& dialog, settings::t_settings& settings);

// The colour dialog opens on the colour it returned last, whichever command
// that was, not on the field's current value.
bool set_block_colour(QWidget* parent, widgets::t_colour_dialog& dialog, settings::t_settings& settings);
bool set_crosshair_colour(QWidget* parent, widgets::t_colour_dialog& dialog, settings::t_settings& settings);
bool set_background_colour(QWidget* parent, widgets::t_colour_dialog& dialog, settings::t_settings& settings);
// The fill of the blocks a find lit up.
bool set_highlight_colour(QWidget* parent, widgets::t_colour_dialog& dialog, settings::t_settings& settings);

// The Graphics dialog, made fresh for this use and released when it closes.
bool set_graphics(QWidget* owner, settings::t_settings& settings);

}  // namespace app
