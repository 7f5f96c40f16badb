#pragma once
// The window's side of the reminders: gives through the notifier each
// reminder that is due, once, says in the hint line when the desktop cannot
// show them, and brings a reminded block to the middle on "Show". Driven by
// the present-moment timer; no widgets here. The notifier answers later: a
// reminder counts as given once the desktop took it, and a service that does
// not answer is left alone until the next quarter-hour.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "calendars/calendar_set.h"
#include "session/notifier.h"
#include "reminders/reminder_book.h"
#include "settings/settings.h"

namespace session {

inline constexpr const char* reminder_title = "Quillmere";

class t_reminder_desk {
public:
    struct t_hooks {
        std::function<void(const std::string&)> notice;
        std::function<void(const calendar::t_block_key&)> show_block;
    };
    t_reminder_desk(std::string given_path, t_notifier& notifier, t_hooks hooks);
    ~t_reminder_desk();
    t_reminder_desk(const t_reminder_desk&) = delete;
    t_reminder_desk& operator=(const t_reminder_desk&) = delete;

    // At the start: reads the reminders given before (raising the file error
    // of an unreadable file, after which none count as given), then gives
    // what is due.
    void open(const messages::t_mess_list& list, const settings::t_settings& s, platform::t_date_time now);
    // After an entry, a deletion or a change of the options.
    void follow(const messages::t_mess_list& list, const settings::t_settings& s, platform::t_date_time now);
    // The other calendars were read again (or the options changed): the
    // reminders of those whose reminders are on follow them.
    void follow_calendars(std::shared_ptr<const calendars::t_calendar_set> set, const settings::t_settings& s,
                          platform::t_date_time now);
    // Gives what is due at now.
    void check(platform::t_date_time now);
    // Milliseconds to the next reminder due, at least 1; none when no
    // reminder is waiting.
    std::optional<int> ms_to_next(platform::t_date_time now) const;

    const reminders::t_reminder_book& book() const { return book_; }
    // Until when a service that did not answer is left alone.
    std::optional<platform::t_date_time> unreachable_until() const { return unreachable_until_; }

private:
    void follow_others(const settings::t_settings& s, platform::t_date_time now);
    void give(const reminders::t_reminder& reminder);
    void answered(const reminders::t_reminder& reminder, const t_notify_answer& answer);
    bool asking(const reminders::t_reminder& reminder) const;

    reminders::t_reminder_book book_;
    t_notifier& notifier_;
    t_hooks hooks_;
    // The blocks of the notifications given in this run, for "Show".
    std::map<uint32_t, calendar::t_block_key> shown_;
    // The reminders whose notification waits for the service's answer.
    std::vector<reminders::t_reminder> asking_;
    std::optional<platform::t_date_time> unreachable_until_;
    // Answers that come after the desk went are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The calendars' reminders follow the set the window read and the minutes.
    std::shared_ptr<const calendars::t_calendar_set> calendars_;
    int32_t calendars_minutes_ = -1;
    bool told_no_service_ = false;
    bool told_unrecorded_ = false;
};

// The first quarter-hour boundary after now.
platform::t_date_time next_quarter_hour(platform::t_date_time now);

// The title of a reminder's notification: the program's name, and an other
// calendar's after it ("Quillmere: Holidays").
std::string reminder_title_of(const reminders::t_reminder& reminder);
// The body of a reminder's notification: the block in words, then the text.
std::string reminder_body(const reminders::t_reminder& reminder);

}  // namespace session
