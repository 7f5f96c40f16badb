/*
 * Holds the reminders the messages ask for against those already given, so due and next_due can
 * answer from memory between calls to follow.
 */
#include "reminders/reminder_book.h"

namespace reminders {

void t_reminder_book::open()
{
    given_ = t_given_reminders::read(given_path_);
}

void t_reminder_book::follow(const messages::t_mess_list& list, const t_reminder_options& options)
{
    reminders_.clear();
    if (options.on)
        reminders_ = reminders_of(list, options.minutes_before);
}

std::vector<t_reminder> t_reminder_book::due(t_date_time now) const
{
    std::vector<t_reminder> out;
    for (const t_reminder& r : reminders_) {
        if (r.due > now)
            break;  // in due order: the rest lie later
        if (of_use_at(r, now) && !given_.has(r.key, r.text))
            out.push_back(r);
    }
    return out;
}

std::optional<t_date_time> t_reminder_book::next_due(t_date_time now) const
{
    // The list is in due order, so the first match is the earliest; one due exactly at now belongs
    // to due.
    for (const t_reminder& r : reminders_)
        if (r.due > now && !given_.has(r.key, r.text))
            return r.due;
    return std::nullopt;
}

void t_reminder_book::given(const t_reminder& reminder, t_date_time now)
{
    // Old entries go first, so the file written below does not carry them.
    given_.forget_old(now);
    given_.add({reminder.key, reminder.text, now});
    given_.write(given_path_);
}

}  // namespace reminders
