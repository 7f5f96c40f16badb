#pragma once
// The centre tracker of one display pass: of every level it keeps the drawn
// block whose centre lies nearest the middle of the paint box, and at the end
// of the pass names those blocks in the date/time panel and puts the deepest
// one's message into the edit line.
#include <string>

#include "calendar/block_key.h"
#include "calendar/paint.h"

namespace navigation {

class t_vis_block_processor {
public:
    // Clears the view it reports into: the centre key becomes all unset and
    // the edit line and the four captions empty.
    t_vis_block_processor(double centre_x, double centre_y, bool use_24_hr_clock,
                          calendar::t_centre_view& view);

    // Each offers a drawn block: its message, its own key component and its
    // centre point. Nearness is the sum of the horizontal and vertical
    // distances; of equally near blocks the first offered keeps the place.
    void set_yr(const std::string& mess, int32_t yr, double x, double y);
    void set_mth(const std::string& mess, int32_t mth, double x, double y);
    void set_day(const std::string& mess, int32_t day, double x, double y);
    void set_hr(const std::string& mess, int32_t hr, double x, double y);
    void set_qtr_hr(const std::string& mess, int32_t qtr_hr, double x, double y);

    void disp_centre_blk_data();

private:
    // Whether the block at (x, y) is strictly nearer than the best so far,
    // which it then becomes.
    bool nearer(double& best, double x, double y) const;

    calendar::t_centre_view& view_;
    bool use_24_hr_clock_;

    std::string yr_mess;
    std::string mth_mess;
    std::string day_mess;
    std::string hr_mess;
    std::string qtr_hr_mess;
    double centre_x;
    double centre_y;
    double yr_dist;
    double mth_dist;
    double day_dist;
    double hr_dist;
    double qtr_hr_dist;
};

}  // namespace navigation
