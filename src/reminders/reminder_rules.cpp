/*
 * Turns message records into reminders with due, start and end moments, and judges whether one may
 * still be given. The list is built by choosing one record per key, passing it through the
 * single-block rule and sorting by due moment, an order the reminder book's loops depend on.
 * Moments count in days, so minutes are divided by minutes_per_day.
 */
#include "reminders/reminder_rules.h"

#include <algorithm>
#include <unordered_map>

#include "calendar/block_time.h"
#include "platform/error.h"

namespace reminders {

namespace {
constexpr double minutes_per_day = 24 * 60;
constexpr int day_level = 2;
constexpr int qtr_hr_level = 4;

// Every component down to the level set, and a quarter-hour that starts one:
// a block the window can show and centre.
bool shown_by_calendar(const t_block_key& key, int level)
{
    // The index is the level: a day, level 2, needs yr, mth and day set.
    const int32_t parts[] = {key.yr, key.mth, key.day, key.hr, key.qtr_hr};
    for (int i = 0; i <= level; ++i)
        if (parts[i] == calendar::unset)
            return false;
    // At quarter-hour level 30 passes, while 37 leaves 7 and is refused.
    return level < qtr_hr_level || key.qtr_hr % 15 == 0;
}
}  // namespace

std::string given_text(const t_reminder& reminder)
{
    return reminder.calendar.empty() ? reminder.text : "[" + reminder.calendar + "] " + reminder.text;
}

std::optional<t_reminder> reminder_of(const t_block_key& key, const std::string& text, int32_t minutes_before)
{
    const int level = calendar::level_of(key);
    if (level < day_level || !shown_by_calendar(key, level))
        return std::nullopt;
    t_reminder r;
    r.key = key;
    r.text = text;
    try {
        r.start = calendar::block_start_time(key);
        r.end = calendar::block_end_time(key);
    } catch (const platform::t_error&) {
        return std::nullopt;  // a key from a hand-made file that names no moment
    }
    r.whole_day = level == day_level;
    const int32_t before = r.whole_day ? 0 : std::clamp(minutes_before, 0, max_minutes_before);
    // With 10 minutes, a 09:00 block is due at 08:50; 2000 minutes is clamped to 1440, one day
    // earlier.
    r.due = r.start - before / minutes_per_day;
    return r;
}

bool of_use_at(const t_reminder& r, t_date_time now)
{
    if (now < r.due || now >= r.end)
        return false;
    // An hour from 10:00 with 1440 minutes' notice is of use until 10:00, but not at 10:30, when
    // it is 24.5 hours past due.
    return r.whole_day || now < r.start || now - r.due <= catch_up_days;
}

std::vector<t_reminder> reminders_of(const messages::t_mess_list& list, int32_t minutes_before)
{
    // The last record of a key is the block's message.
    std::unordered_map<t_block_key, int, messages::t_block_key_hash> newest;
    for (int i = 0; i < list.count(); ++i)
        newest[list[i].key()] = i;
    std::vector<t_reminder> out;
    for (int i = 0; i < list.count(); ++i) {
        const messages::t_list_itm& record = list[i];
        // If the newest record is empty, the key gives no reminder, even when an older record has
        // text.
        if (newest[record.key()] != i || record.mess.empty())
            continue;
        if (auto r = reminder_of(record.key(), record.mess, minutes_before))
            out.push_back(std::move(*r));
    }
    std::stable_sort(out.begin(), out.end(), [](const t_reminder& a, const t_reminder& b) { return a.due < b.due; });
    return out;
}

}  // namespace reminders
