/*
 * Keeps two due-ordered lists, the messages' and the other calendars', and answers what is due by
 * testing both against one record of reminders given. The following calls replace a list whole and
 * leave that record alone, so a rebuilt reminder with the same key and text is not given twice
 * while it is remembered. Reading the record comes first, or reminders of earlier runs look new.
 */
#include "reminders/reminder_book.h"

#include <algorithm>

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

void t_reminder_book::follow_others(std::vector<t_reminder> others)
{
    others_ = std::move(others);
}

namespace {

void add_due(const std::vector<t_reminder>& reminders, const t_given_reminders& given, t_date_time now,
             std::vector<t_reminder>& out)
{
    for (const t_reminder& r : reminders) {
        if (r.due > now)
            break;  // in due order: the rest lie later
        if (of_use_at(r, now) && !given.has(r.key, given_text(r)))
            out.push_back(r);
    }
}

std::optional<t_date_time> first_due_after(const std::vector<t_reminder>& reminders, const t_given_reminders& given,
                                           t_date_time now)
{
    // The first match is the earliest because the list is in due order. A reminder due exactly at
    // now is left to add_due.
    for (const t_reminder& r : reminders)
        if (r.due > now && !given.has(r.key, given_text(r)))
            return r.due;
    return std::nullopt;
}

}  // namespace

std::vector<t_reminder> t_reminder_book::due(t_date_time now) const
{
    std::vector<t_reminder> out;
    add_due(reminders_, given_, now, out);
    const size_t own = out.size();
    add_due(others_, given_, now, out);
    // Stable, so at equal moments the messages' reminders stay ahead of the other calendars'.
    if (own != out.size())
        std::stable_sort(out.begin(), out.end(), [](const t_reminder& a, const t_reminder& b) { return a.due < b.due; });
    return out;
}

std::optional<t_date_time> t_reminder_book::next_due(t_date_time now) const
{
    const std::optional<t_date_time> own = first_due_after(reminders_, given_, now);
    const std::optional<t_date_time> other = first_due_after(others_, given_, now);
    if (own && other)
        return std::min(*own, *other);
    return own ? own : other;
}

void t_reminder_book::given(const t_reminder& reminder, t_date_time now)
{
    // Memory changes before the write, so a raised file error still leaves the reminder
    // remembered.
    given_.forget_old(now);
    given_.add({reminder.key, given_text(reminder), now});
    given_.write(given_path_);
}

}  // namespace reminders
