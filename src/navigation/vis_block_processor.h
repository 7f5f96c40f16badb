#pragma once
// The centre tracker of one display pass: it keeps every drawn block with its
// distance from the middle of the paint box, and at the end of the pass
// chooses level by level, each within the block chosen at the level above
// (the nearest year; within it the nearest month; and so on), and names the
// block chosen at the finest level drawn: its key, its date and time in the
// panel and its message in the edit line.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/block_key.h"
#include "calendar/level.h"
#include "calendar/centre_view.h"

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
    void set_yr(std::string_view mess, const calendar::t_block_key& key, double x, double y);
    void set_mth(std::string_view mess, const calendar::t_block_key& key, double x, double y);
    void set_day(std::string_view mess, const calendar::t_block_key& key, double x, double y);
    void set_hr(std::string_view mess, const calendar::t_block_key& key, double x, double y);
    void set_qtr_hr(std::string_view mess, const calendar::t_block_key& key, double x, double y);

    void disp_centre_blk_data();

private:
    // A block offered at one level; its message is the part of texts_ from
    // text_at, text_size bytes long. Every block drawn is offered, so the
    // messages share one buffer instead of each making a string of its own.
    struct t_offer {
        std::size_t text_at;
        std::size_t text_size;
        calendar::t_block_key key;
        double dist;
    };

    void offer(int level, std::string_view mess, const calendar::t_block_key& key, double x, double y);
    // The nearest block of the level among those inside the chosen block of
    // the level above (any, at the year level); nothing when none is.
    const t_offer* nearest_inside(int level, const t_offer* parent) const;

    calendar::t_centre_view& view_;
    bool use_24_hr_clock_;
    double centre_x;
    double centre_y;
    std::array<std::vector<t_offer>, calendar::level_count> offers_;
    std::string texts_;
};

}  // namespace navigation
