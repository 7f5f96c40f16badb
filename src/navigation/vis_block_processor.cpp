#include "navigation/vis_block_processor.h"

#include <cmath>

#include "calendar/titles.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"

namespace navigation {

namespace {
// Farther than any block can lie, so that the first block offered wins.
constexpr double no_block_yet = 1e10;
}  // namespace

t_vis_block_processor::t_vis_block_processor(double centre_x_, double centre_y_, bool use_24_hr_clock,
                                             calendar::t_centre_view& view)
    : view_(view), use_24_hr_clock_(use_24_hr_clock), centre_x(centre_x_), centre_y(centre_y_)
{
    for (t_nearest& n : nearest_)
        n.dist = no_block_yet;
    view_.centre_blk_key = calendar::t_block_key{};
    view_.message.clear();
    view_.year_label.clear();
    view_.month_label.clear();
    view_.day_label.clear();
    view_.hour_label.clear();
}

void t_vis_block_processor::offer(int level, const std::string& mess, const calendar::t_block_key& key, double x,
                                  double y)
{
    t_nearest& best = nearest_[level];
    const double d = std::fabs(centre_x - x) + std::fabs(centre_y - y);
    if (!(d < best.dist))
        return;
    best.dist = d;
    best.mess = mess;
    best.key = key;
}

void t_vis_block_processor::set_yr(const std::string& mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_year, mess, key, x, y);
}

void t_vis_block_processor::set_mth(const std::string& mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_month, mess, key, x, y);
}

void t_vis_block_processor::set_day(const std::string& mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_day, mess, key, x, y);
}

void t_vis_block_processor::set_hr(const std::string& mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_hour, mess, key, x, y);
}

void t_vis_block_processor::set_qtr_hr(const std::string& mess, const calendar::t_block_key& key, double x,
                                       double y)
{
    offer(calendar::level_qtr_hour, mess, key, x, y);
}

void t_vis_block_processor::disp_centre_blk_data()
{
    // The centre block is the nearest block of the finest level drawn, and
    // everything shown names that one block. Taking each level's nearest
    // block by itself would mix a day of one month with the month next to it
    // near the gap between them: a key of no real date, or of a block other
    // than the one whose message the edit line shows.
    const t_nearest* centre = nullptr;
    for (const t_nearest& n : nearest_)
        if (n.dist < no_block_yet)
            centre = &n;
    if (!centre)
        return;
    const calendar::t_block_key& k = centre->key;
    view_.centre_blk_key = k;
    if (k.yr != calendar::unset)
        view_.year_label = std::to_string(k.yr);
    if (k.mth != calendar::unset)
        view_.month_label = platform::short_month_name(k.mth);
    if (k.day != calendar::unset)
        view_.day_label = platform::short_day_name(platform::day_of_week(k.yr, k.mth, k.day)) + ' ' +
                          std::to_string(k.day);
    if (k.qtr_hr != calendar::unset)
        view_.hour_label = calendar::qtr_hr_title(k.hr, k.qtr_hr, use_24_hr_clock_);
    else if (k.hr != calendar::unset)
        view_.hour_label = calendar::hr_title(k.hr, use_24_hr_clock_);
    view_.message = centre->mess;
}

}  // namespace navigation
