#pragma once
// The reminders of a running program: what the messages ask for, what has
// been given already, and so what is due at a moment and when the next one
// falls due. The window gives what is due and says when it gave it.
#include <optional>
#include <string>
#include <vector>

#include "messages/mess_list.h"
#include "reminders/given_reminders.h"
#include "reminders/reminder_rules.h"

namespace reminders {

struct t_reminder_options {
    bool on = true;
    int32_t minutes_before = default_minutes_before;
};

class t_reminder_book {
public:
    explicit t_reminder_book(std::string given_path) : given_path_(std::move(given_path)) {}

    // Reads the reminders given in earlier runs; raises the file error of an
    // unreadable file (and then starts with none).
    void open();
    // The messages or the options changed: the reminders follow them, so a
    // deleted or changed message no longer gives its old reminder.
    void follow(const messages::t_mess_list& list, const t_reminder_options& options);
    // The other calendars' reminders (those whose reminders are on), in due
    // order; they stand beside the messages' and are not subject to options.on.
    void follow_others(std::vector<t_reminder> others);

    // The reminders of use at now and not yet given, in due order.
    std::vector<t_reminder> due(t_date_time now) const;
    // The earliest due moment after now of a reminder not yet given.
    std::optional<t_date_time> next_due(t_date_time now) const;

    // The reminder was given at now: it is remembered at once, and the file
    // written (raising the file error when it cannot be; it is remembered
    // for this run all the same).
    void given(const t_reminder& reminder, t_date_time now);

    const t_given_reminders& given_reminders() const { return given_; }

private:
    std::string given_path_;
    t_given_reminders given_;
    std::vector<t_reminder> reminders_;
    std::vector<t_reminder> others_;
};

}  // namespace reminders
