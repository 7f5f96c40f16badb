/*
 * Turns reminders that fall due into desktop notifications and records in the book those the
 * desktop took. The calls that bring in new messages, options or calendars update the book first
 * and then run check, which hands due reminders to give; the notifier's reply lands in answered,
 * at once or later. In between a reminder sits in asking_, so that a repeated check does not ask
 * for it twice. A service that stays silent sets unreachable_until_, which holds back checks until
 * the next quarter-hour.
 */
#include "session/reminder_desk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "calendar/block_time.h"
#include "session/calendar_reminders.h"
#include "platform/error.h"

namespace session {

namespace {

constexpr double ms_per_day = 24.0 * 60 * 60 * 1000;
constexpr double qtr_hrs_per_day = 24.0 * 4;
// A check that comes a moment before the boundary counts as at it.
constexpr double check_slack_days = 1.0 / (24.0 * 60 * 60);

reminders::t_reminder_options options_of(const settings::t_settings& s)
{
    return {s.reminders_on, s.reminder_minutes_before};
}

}  // namespace

platform::t_date_time next_quarter_hour(platform::t_date_time now)
{
    // At noon the day fraction is 0.5, so 48 quarter-hours plus 1 gives 49/96, which is 12:15. The
    // small addend makes a boundary stored a hair too low count as reached; otherwise that same
    // boundary would come back.
    return (std::floor(now * qtr_hrs_per_day + 1e-9) + 1) / qtr_hrs_per_day;
}

std::string reminder_title_of(const reminders::t_reminder& reminder)
{
    return reminder.calendar.empty() ? std::string(reminder_title) : std::string(reminder_title) + ": " + reminder.calendar;
}

std::string reminder_body(const reminders::t_reminder& reminder)
{
    return calendar::block_in_words(reminder.key) + "\n" + reminder.text;
}

t_reminder_desk::t_reminder_desk(std::string given_path, t_notifier& notifier, t_hooks hooks)
    : book_(std::move(given_path)), notifier_(notifier), hooks_(std::move(hooks))
{
    // The handler holds a bare this, so the destructor must clear it, and the notifier has to
    // outlive the desk. Ids not given in this run are ignored.
    notifier_.on_show = [this](uint32_t id) {
        const auto found = shown_.find(id);
        if (found != shown_.end() && hooks_.show_block)
            hooks_.show_block(found->second);
    };
}

t_reminder_desk::~t_reminder_desk() { notifier_.on_show = nullptr; }

void t_reminder_desk::open(const messages::t_mess_list& list, const settings::t_settings& s,
                           platform::t_date_time now)
{
    // The reminders follow the messages even when the file cannot be read:
    // a FIFO or a folder in its place is told once, and the reminders given
    // from now on are remembered for this run.
    book_.follow(list, options_of(s));
    try {
        book_.open();
    } catch (const platform::t_error& e) {
        // The flag is shared with answered, so a failed read told here also silences the later
        // notice about failed recording.
        if (!std::exchange(told_unrecorded_, true) && hooks_.notice)
            hooks_.notice(std::string("Reminders given cannot be read from or recorded in ") +
                          reminders::given_file_name + ": " + e.what() + "; reminders go on for this run");
    }
    check(now);
}

void t_reminder_desk::follow(const messages::t_mess_list& list, const settings::t_settings& s,
                             platform::t_date_time now)
{
    book_.follow(list, options_of(s));
    // The minutes may have changed: the calendars' reminders follow them.
    if (calendars_ && calendars_minutes_ != s.reminder_minutes_before)
        follow_others(s, now);
    check(now);
}

void t_reminder_desk::follow_calendars(std::shared_ptr<const calendars::t_calendar_set> set,
                                       const settings::t_settings& s, platform::t_date_time now)
{
    calendars_ = std::move(set);
    follow_others(s, now);
    check(now);
}

void t_reminder_desk::follow_others(const settings::t_settings& s, platform::t_date_time now)
{
    // Remembered so that follow rebuilds this list only when the minutes differ. Without a set, an
    // empty list is passed on.
    calendars_minutes_ = s.reminder_minutes_before;
    book_.follow_others(calendars_ ? calendar_reminders(*calendars_, calendars_minutes_, now)
                                   : std::vector<reminders::t_reminder>{});
}

void t_reminder_desk::check(platform::t_date_time now)
{
    if (unreachable_until_) {
        // With the pause ending at 10:15:00, a check at 10:14:59.5 goes through but one at
        // 10:14:58 returns.
        if (now + check_slack_days < *unreachable_until_)
            return;
        unreachable_until_.reset();
    }
    for (const reminders::t_reminder& r : book_.due(now))
        if (!asking(r))
            give(r);
}

bool t_reminder_desk::asking(const reminders::t_reminder& reminder) const
{
    return std::any_of(asking_.begin(), asking_.end(), [&](const reminders::t_reminder& r) {
        return r.key == reminder.key && r.text == reminder.text && r.due == reminder.due &&
               r.calendar == reminder.calendar;
    });
}

void t_reminder_desk::give(const reminders::t_reminder& reminder)
{
    // Must come before notify, whose answer may arrive before it returns: answered would then find
    // nothing to erase, and the entry added afterwards would block this reminder for the rest of
    // the run.
    asking_.push_back(reminder);
    notifier_.notify(reminder_title_of(reminder), reminder_body(reminder),
                     [this, alive = std::weak_ptr<bool>(alive_), reminder](const t_notify_answer& answer) {
                         if (!alive.expired())
                             answered(reminder, answer);
                     });
}

void t_reminder_desk::answered(const reminders::t_reminder& reminder, const t_notify_answer& answer)
{
    // Compares the same four fields as asking, so both must change together. Erasing first,
    // whatever the answer, lets a refused reminder be asked for again.
    std::erase_if(asking_, [&](const reminders::t_reminder& r) {
        return r.key == reminder.key && r.text == reminder.text && r.due == reminder.due &&
               r.calendar == reminder.calendar;
    });
    const platform::t_date_time now = platform::now();
    if (!answer.id) {
        if (answer.no_answer && !unreachable_until_)
            unreachable_until_ = next_quarter_hour(now);
        // Tried again at a later check, in case the service comes later.
        if (!std::exchange(told_no_service_, true) && hooks_.notice)
            hooks_.notice(answer.no_answer
                              ? "Reminders cannot be shown: the desktop's notification service does not answer (" +
                                    answer.why + "); tried again at the next quarter-hour"
                              : "Reminders cannot be shown: the desktop has no notification service (" + answer.why +
                                    ")");
        return;
    }
    // Stored before the book's given, which may throw, so that "Show" works even when recording
    // fails.
    shown_[*answer.id] = reminder.key;
    try {
        book_.given(reminder, now);
    } catch (const platform::t_error& e) {
        // Given all the same, and remembered for this run.
        if (!std::exchange(told_unrecorded_, true) && hooks_.notice)
            hooks_.notice(std::string("Reminders given cannot be recorded in ") + reminders::given_file_name + ": " +
                          e.what());
    }
}

std::optional<int> t_reminder_desk::ms_to_next(platform::t_date_time now) const
{
    const std::optional<platform::t_date_time> next = book_.next_due(now);
    if (!next)
        return std::nullopt;
    // Rounded up so that the wait does not end early: 0.4 ms becomes 1.
    const double ms = std::ceil((*next - now) * ms_per_day);
    // The comparison precedes the cast because a double beyond int's range, here about 24.8 days,
    // has no defined conversion. A moment already past gives 1.
    return ms >= INT_MAX ? INT_MAX : std::max(1, static_cast<int>(ms));
}

}  // namespace session
