#include "messages/mess_list.h"

namespace messages {

namespace {

bool set(int32_t component) { return component != calendar::unset; }

// Whether the record lies in a finer block strictly inside the queried one.
// The query's level is that of its finest set component above the quarter-hour.
bool lies_inside(const t_list_itm& r, int32_t yr, int32_t mth, int32_t day, int32_t hr)
{
    if (set(hr))
        return r.yr == yr && r.mth == mth && r.day == day && r.hr == hr && set(r.qtr_hr);
    if (set(day))
        return r.yr == yr && r.mth == mth && r.day == day && (set(r.hr) || set(r.qtr_hr));
    if (set(mth))
        return r.yr == yr && r.mth == mth && (set(r.day) || set(r.hr) || set(r.qtr_hr));
    if (set(yr))
        return r.yr == yr && (set(r.mth) || set(r.day) || set(r.hr) || set(r.qtr_hr));
    return false;
}

}  // namespace

void t_mess_list::find_mess(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr,
                            bool& has_inner, std::string& mess) const
{
    mess.clear();
    has_inner = false;
    const bool may_have_inner = !set(qtr_hr);
    for (const auto& item : items_) {
        const t_list_itm& r = *item;
        if (r.yr == yr && r.mth == mth && r.day == day && r.hr == hr && r.qtr_hr == qtr_hr)
            mess = r.mess;
        else if (may_have_inner && !has_inner && lies_inside(r, yr, mth, day, hr))
            has_inner = true;
    }
}

platform::t_date_time block_start_time(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr)
{
    const auto or_default = [](int32_t component, int32_t fallback) {
        return set(component) ? component : fallback;
    };
    return platform::encode_date(or_default(yr, 1), or_default(mth, 1), or_default(day, 1)) +
           platform::encode_time(or_default(hr, 0), or_default(qtr_hr, 0), 0, 0);
}

}  // namespace messages
