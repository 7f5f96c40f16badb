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
    : view_(view), use_24_hr_clock_(use_24_hr_clock), centre_x(centre_x_), centre_y(centre_y_),
      yr_dist(no_block_yet), mth_dist(no_block_yet), day_dist(no_block_yet), hr_dist(no_block_yet),
      qtr_hr_dist(no_block_yet)
{
    view_.centre_blk_key = calendar::t_block_key{};
    view_.message.clear();
    view_.year_label.clear();
    view_.month_label.clear();
    view_.day_label.clear();
    view_.hour_label.clear();
}

bool t_vis_block_processor::nearer(double& best, double x, double y) const
{
    const double d = std::fabs(centre_x - x) + std::fabs(centre_y - y);
    if (!(d < best))
        return false;
    best = d;
    return true;
}

void t_vis_block_processor::set_yr(const std::string& mess, int32_t yr, double x, double y)
{
    if (nearer(yr_dist, x, y)) {
        yr_mess = mess;
        view_.centre_blk_key.yr = yr;
    }
}

void t_vis_block_processor::set_mth(const std::string& mess, int32_t mth, double x, double y)
{
    if (nearer(mth_dist, x, y)) {
        mth_mess = mess;
        view_.centre_blk_key.mth = mth;
    }
}

void t_vis_block_processor::set_day(const std::string& mess, int32_t day, double x, double y)
{
    if (nearer(day_dist, x, y)) {
        day_mess = mess;
        view_.centre_blk_key.day = day;
    }
}

void t_vis_block_processor::set_hr(const std::string& mess, int32_t hr, double x, double y)
{
    if (nearer(hr_dist, x, y)) {
        hr_mess = mess;
        view_.centre_blk_key.hr = hr;
    }
}

void t_vis_block_processor::set_qtr_hr(const std::string& mess, int32_t qtr_hr, double x, double y)
{
    if (nearer(qtr_hr_dist, x, y)) {
        qtr_hr_mess = mess;
        view_.centre_blk_key.qtr_hr = qtr_hr;
    }
}

void t_vis_block_processor::disp_centre_blk_data()
{
    const calendar::t_block_key& k = view_.centre_blk_key;
    const std::string* message = nullptr;
    if (k.yr != calendar::unset) {
        view_.year_label = std::to_string(k.yr);
        message = &yr_mess;
    }
    if (k.mth != calendar::unset) {
        view_.month_label = platform::short_month_name(k.mth);
        message = &mth_mess;
    }
    if (k.day != calendar::unset) {
        view_.day_label = platform::short_day_name(platform::day_of_week(k.yr, k.mth, k.day)) + ' ' +
                          std::to_string(k.day);
        message = &day_mess;
    }
    std::string hour_text;
    if (k.hr != calendar::unset) {
        hour_text = calendar::hr_title(k.hr, use_24_hr_clock_);
        message = &hr_mess;
    }
    if (k.qtr_hr != calendar::unset) {
        hour_text = calendar::qtr_hr_title(k.hr, k.qtr_hr, use_24_hr_clock_);
        message = &qtr_hr_mess;
    }
    view_.hour_label = hour_text;
    view_.message = message ? *message : std::string();
}

}  // namespace navigation
