#pragma once
// Where the calendar lies and how large it is: the position and size of the
// top-level block in paint-box pixels, the zoom centre and the zoom in
// progress. Pure arithmetic, tested without a window.
#include <cstdint>

#include "settings/settings.h"
#include "settings/view.h"

namespace navigation {

// The mover starts from and is saved as the settings file's view.
using t_view = settings::t_view;

class t_block_mover {
public:
    // The limits follow the messages font size of these settings at every use.
    t_block_mover(const settings::t_settings& settings, double pos_x, double pos_y, double size_x,
                  double size_y, double cen_x, double cen_y);

    void click(double x, double y);
    // Starts a zoom; gives the zoom timer's interval in milliseconds.
    int init_zoom(bool zoom_in);
    bool zooming_in() const { return zoom_in_; }
    void jump_magnify(int level);
    void step_magnify();
    void magnify();
    bool too_small() const;
    bool too_big() const;
    void set_centre(int32_t x, int32_t y);

    double get_cen_x() const { return cen_x_; }
    double get_cen_y() const { return cen_y_; }
    double get_pos_x() const { return pos_x_; }
    double get_pos_y() const { return pos_y_; }
    double get_size_x() const { return size_x_; }
    double get_size_y() const { return size_y_; }
    double get_zoom_factor() const { return zoom_factor_; }

    double lower_size_limit() const;
    double upper_size_limit() const;

private:
    // Takes the new position and size only when all four are finite and the
    // sizes positive, so that no sequence of operations leaves the numbers.
    bool take(double pos_x, double pos_y, double size_x, double size_y);
    // The position that scaling about the centre by ratio gives.
    double scaled_x(double ratio) const { return cen_x_ - (cen_x_ - pos_x_) * ratio; }
    double scaled_y(double ratio) const { return cen_y_ - (cen_y_ - pos_y_) * ratio; }

    const settings::t_settings& settings_;
    double pos_x_, pos_y_, size_x_, size_y_;
    double zoom_factor_ = 0;
    int32_t old_cen_x_ = 0, old_cen_y_ = 0;
    int32_t cen_x_, cen_y_;
    bool zoom_in_ = false;
    double zoom_base_factor_ = 1.2;
    double zoom_factor_step_ = 0;
};

// The guarded smooth step of the mouse, the keys and the auto-zoom timer:
// a step that would pass a size limit does nothing.
void zoom_step(t_block_mover& mover);

using settings::view_is_usable;

// Whether a saved view opens as it is in a calendar area of area_w x area_h:
// it is usable, both sizes lie within the zoom limits of these settings (a
// last smooth step may have carried the size beyond the upper one), and the
// top-level block shows in the area once the mover has brought the saved
// centre to the area's middle. Any other view opens as the default view.
bool view_opens(const t_view& view, const settings::t_settings& settings, int area_w, int area_h);

// The view the mover stands at now, as the settings file keeps it.
t_view view_of(const t_block_mover& block_mover);

}  // namespace navigation
