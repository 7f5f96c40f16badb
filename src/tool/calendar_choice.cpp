/*
 * Gathers the records a listing works on: the user's own, those of one named calendar, or both
 * kinds together. chosen_lists keeps one list per source and chosen_records joins them in the same
 * order. Calendars are read from their local copies; one that cannot be read is reported on err
 * and contributes no records, while an unknown name raises an error.
 */
#include "tool/calendar_choice.h"

#include "calendars/calendar_copy.h"
#include "calendars/calendar_store.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "tool/command_errors.h"

namespace tool {

namespace {

void add_own(const messages::t_mess_list& own, messages::t_mess_list& out)
{
    for (int i = 0; i < own.count(); ++i) {
        const messages::t_list_itm& r = own[i];
        // A list owns its records through unique_ptr, so each one is built anew and own stays
        // untouched.
        out.add(std::make_unique<messages::t_list_itm>(r.mess, r.yr, r.mth, r.day, r.hr, r.qtr_hr));
    }
}

void add_calendar(const calendars::t_calendar_paths& paths, const calendars::t_calendar_entry& entry,
                  const std::string& prefix, messages::t_mess_list& out, std::ostream& err)
{
    try {
        // The copy is read whole before the first add, so a failed read leaves out as it was.
        const calendars::t_copy_reading reading = calendars::read_copy(paths.copy(entry), platform::now());
        for (const calendars::t_event& e : reading.events.all())
            out.add(std::make_unique<messages::t_list_itm>(prefix + e.text, e.key.yr, e.key.mth, e.key.day, e.key.hr,
                                                           e.key.qtr_hr));
    } catch (const platform::t_error& e) {
        err << program_name << ": the calendar " << entry.name << " is left out: " << e.what() << "\n";
    }
}

}  // namespace

messages::t_mess_list chosen_records(const std::string& folder, const std::optional<std::string>& choice,
                                     const messages::t_mess_list& own, std::ostream& err)
{
    messages::t_mess_list out;
    for (const messages::t_mess_list& list : chosen_lists(folder, choice, own, err))
        add_own(list, out);
    return out;
}

std::vector<messages::t_mess_list> chosen_lists(const std::string& folder, const std::optional<std::string>& choice,
                                                const messages::t_mess_list& own, std::ostream& err)
{
    std::vector<messages::t_mess_list> lists;
    // The reference holds until the next emplace_back may move the lists, so it is used at once
    // and not kept.
    const auto next = [&]() -> messages::t_mess_list& { return lists.emplace_back(); };
    // Looks the word up through a one-entry config, so that it matches by the same rule as a
    // calendar's name.
    const auto is = [&](const char* word) {
        calendars::t_calendar_config one;
        one.calendars.push_back({});
        one.calendars.back().name = word;
        return choice && one.find(*choice) != nullptr;
    };
    if (!choice || is(calendars::own_calendar_name) || is(calendars::every_calendar_word))
        add_own(own, next());
    // Returns before the config is loaded, so the user's own records do not depend on it.
    if (!choice || is(calendars::own_calendar_name))
        return lists;
    const calendars::t_calendar_paths paths{folder};
    const calendars::t_calendar_config config = calendars::load_config(paths);
    // Own records come first, then the calendars in config order: three calendars give four lists,
    // an unreadable one being empty. The name in brackets tells the sources apart once joined.
    if (is(calendars::every_calendar_word)) {
        for (const calendars::t_calendar_entry& c : config.calendars)
            add_calendar(paths, c, "[" + c.name + "] ", next(), err);
        return lists;
    }
    const calendars::t_calendar_entry* c = config.find(*choice);
    if (c == nullptr)
        throw platform::t_error("there is no calendar named \"" + *choice +
                                "\" (quillmere-messages calendars lists them)");
    add_calendar(paths, *c, "", next(), err);
    return lists;
}

}  // namespace tool
