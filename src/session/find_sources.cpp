/*
 * Feeds find the texts of occurrences and shown calendars, and joins the texts of a single block
 * for reading aloud. The occurrences source borrows its list and takes over that list's revision,
 * while the calendars source keeps its own set and counter, which move only when follow is called.
 */
#include "session/find_sources.h"

#include <algorithm>

namespace session {

namespace {

constexpr const char* texts_joint = "; ";

void add_text(std::string& out, const std::string& text)
{
    // Skipped so that no separator is left dangling: "a", "" and "b" give "a; b".
    if (text.empty())
        return;
    if (!out.empty())
        out += texts_joint;
    out += text;
}

std::string message_of(const messages::t_mess_list& list, const calendar::t_block_key& key)
{
    // Filled only because find_mess asks for it; the answer is not used here.
    bool has_inner = false;
    std::string message;
    list.find_mess(key.yr, key.mth, key.day, key.hr, key.qtr_hr, has_inner, message);
    return message;
}

bool same_calendars(const calendars::t_shown_calendars& a, const calendars::t_shown_calendars& b)
{
    // With both ends given, sets of different length are unequal too. Order counts: the same
    // calendars rearranged are a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const calendars::t_shown_calendar& x, const calendars::t_shown_calendar& y) {
                          return x.events == y.events;
                      });
}

}  // namespace

void t_occurrences_source::each(const t_give& give) const
{
    // Borrows the own messages' walk, which gives a block once, from its newest record.
    if (texts_)
        t_own_messages_source(*texts_).each(give);
}

void t_calendars_source::follow(const calendars::t_shown_calendars* shown)
{
    // Makes null the same as an empty set: a first call with null changes nothing and leaves the
    // revision at 0.
    static const calendars::t_shown_calendars none;
    const calendars::t_shown_calendars& now_shown = shown ? *shown : none;
    if (same_calendars(now_shown, shown_))
        return;
    shown_ = now_shown;
    ++revision_;
}

void t_calendars_source::each(const t_give& give) const
{
    for (const calendars::t_shown_calendar& c : shown_)
        for (const calendars::t_event& e : c.events->all())
            give(e.key, e.text);
}

std::string found_texts(const t_find_places& places, const calendar::t_block_key& key)
{
    std::string out = message_of(places.own, key);
    if (places.occurrences)
        add_text(out, message_of(*places.occurrences, key));
    // Only events whose key equals this block's are added, whatever else in_block returns.
    if (places.calendars)
        for (const calendars::t_shown_calendar& c : *places.calendars)
            for (const calendars::t_event& e : c.events->in_block(key))
                if (e.key == key)
                    add_text(out, e.text);
    return out;
}

}  // namespace session
