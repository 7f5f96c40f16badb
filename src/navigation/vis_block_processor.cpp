#include "navigation/vis_block_processor.h"

#include <cmath>

#include "calendar/titles.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"

namespace navigation {

namespace {

// The distance a block is measured against before any other: one as far
// away or farther is never taken.
constexpr double no_block_yet = 1e10;

// Whether the key's components down to the parent's level are the parent's.
bool lies_in(const calendar::t_block_key& key, const calendar::t_block_key& parent, int parent_level)
{
    const int32_t mine[] = {key.yr, key.mth, key.day, key.hr};
    const int32_t theirs[] = {parent.yr, parent.mth, parent.day, parent.hr};
    for (int level = 0; level <= parent_level; ++level)
        if (mine[level] != theirs[level])
            return false;
    return true;
}

}  // namespace

t_vis_block_processor::t_vis_block_processor(double centre_x_, double centre_y_, bool use_24_hr_clock,
                                             calendar::t_centre_view& view)
    : view_(view), use_24_hr_clock_(use_24_hr_clock), centre_x(centre_x_), centre_y(centre_y_)
{
    view_.centre_blk_key = calendar::t_block_key{};
    view_.message.clear();
    view_.year_label.clear();
    view_.month_label.clear();
    view_.day_label.clear();
    view_.hour_label.clear();
}

void t_vis_block_processor::offer(int level, std::string_view mess, const calendar::t_block_key& key, double x,
                                  double y)
{
    const double d = std::fabs(centre_x - x) + std::fabs(centre_y - y);
    offers_[level].push_back({texts_.size(), mess.size(), key, d});
    texts_.append(mess);
}

const t_vis_block_processor::t_offer* t_vis_block_processor::nearest_inside(int level, const t_offer* parent) const
{
    const t_offer* best = nullptr;
    for (const t_offer& o : offers_[level]) {
        if (parent && !lies_in(o.key, parent->key, level - 1))
            continue;
        // Strictly nearer: of equally near blocks the first offered stays.
        if (o.dist < (best ? best->dist : no_block_yet))
            best = &o;
    }
    return best;
}

void t_vis_block_processor::set_yr(std::string_view mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_year, mess, key, x, y);
}

void t_vis_block_processor::set_mth(std::string_view mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_month, mess, key, x, y);
}

void t_vis_block_processor::set_day(std::string_view mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_day, mess, key, x, y);
}

void t_vis_block_processor::set_hr(std::string_view mess, const calendar::t_block_key& key, double x, double y)
{
    offer(calendar::level_hour, mess, key, x, y);
}

void t_vis_block_processor::set_qtr_hr(std::string_view mess, const calendar::t_block_key& key, double x,
                                       double y)
{
    offer(calendar::level_qtr_hour, mess, key, x, y);
}

void t_vis_block_processor::disp_centre_blk_data()
{
    // Each level is judged within the block chosen at the level above, so
    // that the key always names one real block: judged among all blocks of
    // its level, the nearest quarter-hour could lie in the week above the
    // nearest day, and a day of one month sit beside the month next to it.
    const t_offer* centre = nullptr;
    for (int level = 0; level < calendar::level_count; ++level) {
        const t_offer* chosen = nearest_inside(level, centre);
        if (!chosen)
            break;
        centre = chosen;
    }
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
    view_.message.assign(texts_, centre->text_at, centre->text_size);
}

}  // namespace navigation
