#pragma once
// The settings file: the settings record, the main window's placement and
// state, the Hints check mark and the last view of the calendar, kept in an
// initialisation file between runs.
#include <string>

#include "settings/settings.h"
#include "settings/view.h"

namespace settings {

// What the settings file needs of the main window. The window implements it;
// tests use a fake.
struct t_settings_window {
    virtual ~t_settings_window() = default;

    // 0 normal, 1 minimised, 2 maximised.
    virtual int window_state() const = 0;
    virtual void set_window_state(int state) = 0;
    // The bounds of the normal state, outer frame included, in pixels.
    virtual int left() const = 0;
    virtual void set_left(int value) = 0;
    virtual int top() const = 0;
    virtual void set_top(int value) = 0;
    virtual int outer_width() const = 0;
    virtual void set_outer_width(int value) = 0;
    virtual int outer_height() const = 0;
    virtual void set_outer_height(int value) = 0;
    // The four bounds at once, as the file holds them; the window may bring
    // them onto its screens. By default they are set one by one.
    virtual void set_bounds(int left, int top, int outer_width, int outer_height)
    {
        set_left(left);
        set_top(top);
        set_outer_width(outer_width);
        set_outer_height(outer_height);
    }
    // The outer bounds the window has in the normal state, also while it is
    // maximised or minimised: what restoring it gives.
    virtual int normal_left() const { return left(); }
    virtual int normal_top() const { return top(); }
    virtual int normal_outer_width() const { return outer_width(); }
    virtual int normal_outer_height() const { return outer_height(); }
    // The calendar area's size as it is now, after the bounds above are set.
    virtual double paint_box_width() const = 0;
    virtual double paint_box_height() const = 0;
    // The check mark of the Hints menu item.
    virtual bool hints_checked() const = 0;
    virtual void set_hints_checked(bool checked) = 0;
    // The primary screen in pixels.
    virtual int screen_width() const = 0;
    virtual int screen_height() const = 0;
};

// Section and key names of the file.
inline constexpr const char* settings_file_name = "quillmer.ini";

// Reads the file into the record and the window, key by key in a fixed order,
// and gives the saved view of the top-level block. Never fails: a missing or
// unreadable file, section or key gives the defaults. Values outside the
// ranges the program can use are brought into them: the messages font size
// to 5..18, the graphics level to 0..2, the expiry days to 0..60, the
// reminders' minutes before to 0..1440 and the window state to 0..2 (the zoom
// settings are kept, being clamped where they are used). A window saved
// maximised or minimised gets the normal bounds saved with it as its normal
// ones, before its state; a file without them (as earlier versions wrote)
// gives the default bounds (half the screen, centred). A view value that is
// no real takes its default; a view that
// cannot be scaled (a size of zero or less) gives the whole default view.
t_view load_settings(const std::string& path, const std::string& program_folder,
                                 t_settings_window& window, t_settings& settings);

// The reminders' keys alone, read as load_settings reads them: for the
// companion command, which needs no window.
void load_reminder_settings(const std::string& path, t_settings& settings);

// Writes every key in the fixed order, keeping every other line of the file.
// A window closed maximised or minimised also gets its normal bounds, after
// its state, in keys that earlier versions pass over.
// The new text is built whole and then put in place at once, so a failure
// leaves the old file as it was; it raises t_error("Unable to write to " +
// path).
void save_settings(const std::string& path, const t_settings_window& window, const t_settings& settings,
                   const t_view& view);

// The view of a fresh start: a block of 100 x 100 centred in the calendar area.
t_view default_view(double paint_box_width, double paint_box_height);

}  // namespace settings
