#pragma once
// The centre tracker of one display pass: of every level it keeps the drawn
// block whose centre lies nearest the middle of the paint box, and at the end
// of the pass names the nearest block of the finest level drawn: its key, its
// date and time in the panel and its message in the edit line.
#include <array>
#include <string>

#include "calendar/block_key.h"
#include "calendar/level.h"
#include "calendar/paint.h"

namespace navigation {

class t_vis_block_processor {
public:
    // Clears the view it reports into: the centre key becomes all unset and
    // the edit line and the four captions empty.
    t_vis_block_processor(double centre_x, double centre_y, bool use_24_hr_clock,
                          calendar::t_centre_view& view);

    // Each offers a drawn block of its level: its message, its own key and its
    // centre point. Nearness is the sum of the horizontal and vertical
    // distances; of equally near blocks the first offered keeps the place.
    void set_yr(const std::string& mess, const calendar::t_block_key& key, double x, double y);
    void set_mth(const std::string& mess, const calendar::t_block_key& key, double x, double y);
    void set_day(const std::string& mess, const calendar::t_block_key& key, double x, double y);
    void set_hr(const std::string& mess, const calendar::t_block_key& key, double x, double y);
    void set_qtr_hr(const std::string& mess, const calendar::t_block_key& key, double x, double y);

    void disp_centre_blk_data();

private:
    // The nearest block of one level so far.
    struct t_nearest {
        std::string mess;
        calendar::t_block_key key;
        double dist;
    };

    void offer(int level, const std::string& mess, const calendar::t_block_key& key, double x, double y);

    calendar::t_centre_view& view_;
    bool use_24_hr_clock_;
    double centre_x;
    double centre_y;
    std::array<t_nearest, calendar::level_count> nearest_;
};

}  // namespace navigation
