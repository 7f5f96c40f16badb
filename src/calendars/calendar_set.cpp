/*
 * Builds one in-memory set of calendars from the configuration and the copies on disk, then
 * answers lookups and display requests from it. A load pairs each configured entry with the
 * earlier set's calendar of the same folder, and a matching stamp decides between sharing its
 * events and reading the copy. Failures of type platform::t_error while reading a copy stay with
 * that calendar, so the others still load.
 */
#include "calendars/calendar_set.h"

#include "calendars/calendar_store.h"
#include "platform/error.h"

namespace calendars {

namespace {

const t_loaded_calendar* same_copy(const t_calendar_set* before, const t_calendar_entry& entry)
{
    if (before == nullptr)
        return nullptr;
    for (const t_loaded_calendar& c : before->calendars())
        if (c.entry.folder == entry.folder)
            return &c;
    return nullptr;
}

}  // namespace

t_calendar_set t_calendar_set::load(const t_calendar_paths& paths, platform::t_date_time now,
                                    const t_calendar_set* before)
{
    t_calendar_set set;
    set.year_ = platform::decode_date(now).year;
    const bool same_years = before != nullptr && before->year_ == set.year_;
    for (t_calendar_entry& entry : load_config(paths).calendars) {
        t_loaded_calendar loaded;
        const std::string folder = paths.copy(entry);
        // Taken before the copy is read: if the copy is replaced in between, the older stamp no
        // longer matches at the next load and the copy is read again.
        loaded.stamp = stamp_of_copy(folder);
        const t_loaded_calendar* old = same_years ? same_copy(before, entry) : nullptr;
        if (old != nullptr && old->stamp == loaded.stamp) {
            loaded.events = old->events;
            // The error goes along with the events, so a copy that failed is not tried again until
            // its stamp or the year changes.
            loaded.error = old->error;
        } else {
            ++set.copies_read_;
            try {
                loaded.events = std::make_shared<const t_calendar_events>(read_copy(folder, now).events);
            } catch (const platform::t_error& e) {
                loaded.error = e.what();
                // A failed read keeps the earlier events when the year is the same, else an empty
                // list, so events is never null.
                loaded.events = old != nullptr ? old->events : std::make_shared<const t_calendar_events>();
            }
        }
        loaded.entry = std::move(entry);
        set.calendars_.push_back(std::move(loaded));
    }
    return set;
}

const t_loaded_calendar* t_calendar_set::find(const std::string& name) const
{
    t_calendar_config names;
    for (const t_loaded_calendar& c : calendars_)
        names.calendars.push_back(c.entry);
    const t_calendar_entry* entry = names.find(name);
    if (entry == nullptr)
        return nullptr;
    // names was filled in the order of calendars_, so the entry's offset in it is also the index
    // here.
    return &calendars_[static_cast<size_t>(entry - names.calendars.data())];
}

t_shown_calendars t_calendar_set::shown() const
{
    t_shown_calendars out;
    for (const t_loaded_calendar& c : calendars_)
        if (c.entry.shown && c.events->size() > 0)
            out.push_back({c.events, c.entry.rgb, c.entry.name});
    return out;
}

}  // namespace calendars
