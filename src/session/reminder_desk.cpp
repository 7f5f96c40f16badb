#include "session/reminder_desk.h"

#include <climits>
#include <cmath>
#include <utility>

#include "calendar/block_time.h"
#include "platform/error.h"

namespace session {

namespace {

constexpr double ms_per_day = 24.0 * 60 * 60 * 1000;

reminders::t_reminder_options options_of(const settings::t_settings& s)
{
    return {s.reminders_on, s.reminder_minutes_before};
}

}  // namespace

std::string reminder_body(const reminders::t_reminder& reminder)
{
    return calendar::block_in_words(reminder.key) + "\n" + reminder.text;
}

t_reminder_desk::t_reminder_desk(std::string given_path, t_notifier& notifier, t_hooks hooks)
    : book_(std::move(given_path)), notifier_(notifier), hooks_(std::move(hooks))
{
    notifier_.on_show = [this](uint32_t id) {
        const auto found = shown_.find(id);
        if (found != shown_.end() && hooks_.show_block)
            hooks_.show_block(found->second);
    };
}

void t_reminder_desk::open(const messages::t_mess_list& list, const settings::t_settings& s,
                           platform::t_date_time now)
{
    // The reminders follow the messages even when the file cannot be read.
    book_.follow(list, options_of(s));
    book_.open();
    check(now);
}

void t_reminder_desk::follow(const messages::t_mess_list& list, const settings::t_settings& s,
                             platform::t_date_time now)
{
    book_.follow(list, options_of(s));
    check(now);
}

void t_reminder_desk::check(platform::t_date_time now)
{
    for (const reminders::t_reminder& r : book_.due(now))
        give(r, now);
}

void t_reminder_desk::give(const reminders::t_reminder& reminder, platform::t_date_time now)
{
    std::string why;
    const std::optional<uint32_t> id = notifier_.notify(reminder_title, reminder_body(reminder), why);
    if (!id) {
        // Tried again at the next check, in case the service comes later.
        if (!std::exchange(told_no_service_, true) && hooks_.notice)
            hooks_.notice("Reminders cannot be shown: the desktop has no notification service (" + why + ")");
        return;
    }
    shown_[*id] = reminder.key;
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
    const double ms = std::ceil((*next - now) * ms_per_day);
    return ms >= INT_MAX ? INT_MAX : std::max(1, static_cast<int>(ms));
}

}  // namespace session
