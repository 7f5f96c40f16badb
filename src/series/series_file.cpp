/*
 * Turns a book of series into iCalendar text and back, and carries that text to and from disk.
 * Each series becomes a master event with its rule, its left-out dates and a property naming its
 * block level, followed by one event per override that shares its UID. Reading takes the masters
 * first and the overrides second; an event that fits neither form is kept as its bytes and written
 * back before the calendar's end.
 */
#include "series/series_file.h"

#include <cstdio>
#include <map>

#include "calendar/block_time.h"
#include "ical/ical_parse.h"
#include "ical/local_time.h"
#include "ical/text_forms.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "series/series_rule.h"

namespace series {

namespace {

constexpr const char* product_id = "-//Quillmere//repeating messages//EN";
// Indexed by block level, so the order must match what level_of gives. The words are stored in
// files: after a change, events saved with the old word would be read as having no known level and
// end up among the kept events.
constexpr const char* level_names[] = {"YEAR", "MONTH", "DAY", "HOUR", "QUARTER-HOUR"};
constexpr int day_level = 2;
constexpr int quarter_level = 4;

// "20270104" or "20270104T090000": built as text, as libical's own time
// values refuse the later years a block may have.
std::string time_text(const t_block_key& key)
{
    char text[32];
    // A month key has no day and is written as the 1st, so March 2027 gives 20270301. An hour key
    // has no quarter and gets minute 00; a quarter key already holds the minute itself, such as
    // 45.
    if (calendar::level_of(key) <= day_level)
        std::snprintf(text, sizeof text, "%04d%02d%02d", key.yr, key.mth, key.day < 1 ? 1 : key.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", key.yr, key.mth, key.day, key.hr,
                      key.qtr_hr < 0 ? 0 : key.qtr_hr);
    return text;
}

std::string end_text(const t_block_key& key)
{
    const platform::t_date_time end = calendar::block_end_time(key);
    const platform::t_date d = platform::decode_date(end);
    // The half second keeps a time of day that floating point left just short of a minute from
    // being cut down to the one before, 10:00 to 09:59.
    const platform::t_time t = platform::decode_time(end + 0.5 / 86400);
    char text[32];
    if (calendar::level_of(key) <= day_level)
        std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", d.year, d.month, d.day, t.hour, t.minute);
    return text;
}

// Parses one whole content line and gives the property to the event, which owns it from then on. A
// line that libical cannot parse raises an error, so that no event is saved without it.
void add_line(icalcomponent* event, const std::string& line)
{
    icalproperty* p = icalproperty_new_from_string(line.c_str());
    if (p == nullptr)
        throw platform::t_error("cannot write the repeating message's " + line);
    icalcomponent_add_property(event, p);
}

void add_time(icalcomponent* event, const char* name, const t_block_key& key, const std::string& text)
{
    // iCalendar takes these properties for date-times unless told otherwise, so a date has to be
    // marked. Times are written without a zone, as local wall-clock time.
    const bool date = calendar::level_of(key) <= day_level;
    add_line(event, std::string(name) + (date ? ";VALUE=DATE:" : ":") + text);
}

// The part that a master and an override have in common. The caller owns the event returned.
icalcomponent* event_for(const t_series& s, const t_block_key& key, const std::string& text,
                         const icaltimetype& stamp)
{
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(s.uid.c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    add_time(event, "DTSTART", key, time_text(key));
    // A block that ends after the last year gets no DTEND; the level named in the master still
    // tells how long it is.
    if (platform::decode_date(calendar::block_end_time(key)).year <= platform::last_year)
        add_time(event, "DTEND", key, end_text(key));
    icalcomponent_add_property(event, icalproperty_new_summary(ical::summary_of(text).c_str()));
    return event;
}

// The level a master event names, or that its start and end give.
int level_of_event(icalcomponent* event, const icaltimetype& start)
{
    // The first property of this name decides, and an unknown value gives -1 rather than a guess
    // from the times.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name == nullptr || value == nullptr || std::string_view(name) != block_property_name)
            continue;
        // Counting starts at 1 because a series cannot start on a year block, so "YEAR" gives -1
        // too.
        for (int level = 1; level <= quarter_level; ++level)
            if (std::string_view(value) == level_names[level])
                return level;
        return -1;
    }
    const icaltimetype end = icalcomponent_get_dtend(event);
    if (start.is_date) {
        // A month runs from the 1st to the 1st of the next month, with December passing into the
        // next year: for 20271201 the end must be month 12 % 12 + 1 = 1 of 2028. Any other span of
        // dates counts as a day.
        const bool month = start.day == 1 && !icaltime_is_null_time(end) && end.is_date && end.day == 1 &&
                           (end.month == start.month % 12 + 1) && end.year == start.year + (start.month == 12);
        return month ? 1 : day_level;
    }
    if (start.second != 0)
        return -1;
    // 09:00 to 10:00 is an hour, 09:00 to 09:30 or without an end is a quarter-hour, and 09:10
    // fits no block and gives -1.
    const bool hour = start.minute == 0 && !icaltime_is_null_time(end) &&
                      icaltime_as_timet(end) - icaltime_as_timet(start) >= 3600;
    return hour ? 3 : start.minute % 15 == 0 ? quarter_level : -1;
}

// Parts finer than the level stay unset, since that is how a key shows its level.
t_block_key first_key(const icaltimetype& t, int level)
{
    t_block_key key{t.year, t.month, calendar::unset, calendar::unset, calendar::unset};
    if (level >= day_level)
        key.day = t.day;
    if (level >= 3)
        key.hr = t.hour;
    if (level >= quarter_level)
        key.qtr_hr = t.minute;
    return key;
}

// One event of the file as read: whose it is, and its bytes.
struct t_read_event {
    // Empty when the event has no UID or could not be parsed.
    std::string uid;
    bool override = false;
    // Emptied once the event has become a series; the second pass skips events without bytes.
    std::string bytes;
    ical::t_component_ptr component;
};

// Reads a master event, giving nothing as soon as some part does not fit a series; the caller then
// keeps the event's bytes instead.
std::optional<t_series> series_of(icalcomponent* master)
{
    t_series s;
    const char* uid = icalcomponent_get_uid(master);
    if (uid == nullptr || *uid == '\0')
        return std::nullopt;
    s.uid = uid;
    const icaltimetype start = icalcomponent_get_dtstart(master);
    // Blocks are local times, so a start tied to a time zone is not taken.
    if (icaltime_is_null_time(start) || start.zone != nullptr)
        return std::nullopt;
    const int level = level_of_event(master, start);
    if (level < first_series_level)
        return std::nullopt;
    s.first = first_key(start, level);
    if (!messages::names_a_block(s.first))
        return std::nullopt;
    icalproperty* rrule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
    // A series holds exactly one rule, so an event with none or with several is refused.
    if (rrule == nullptr || icalcomponent_get_next_property(master, ICAL_RRULE_PROPERTY) != nullptr)
        return std::nullopt;
    const auto rule = rule_of(icalproperty_get_rrule(rrule), s.first);
    if (!rule)
        return std::nullopt;
    s.rule = *rule;
    std::string storage;
    const char* text = ical::raw_summary(master, storage);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    s.text = text;
    for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        // The dates go through the same conversion as the blocks of the expansion, so that the
        // keys compare equal. It needs the first block for its level, which is why that is set
        // earlier.
        const t_block_key key = block_of(icalproperty_get_exdate(p), s.first);
        if (!s.is_left_out(key))
            s.left_out.push_back(key);
    }
    return s;
}

// An override's text, or an empty one for a cancelled occurrence; false when
// it is no override of this program's form.
bool add_override(t_series& s, icalcomponent* event)
{
    const icaltimetype id = icalcomponent_get_recurrenceid(event);
    if (icaltime_is_null_time(id))
        return false;
    const t_block_key key = block_of(id, s.first);
    // A cancelled occurrence needs no text. It joins the left-out blocks, so the next save writes
    // it as an EXDATE of the master instead of an event of its own.
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
        if (!s.is_left_out(key))
            s.left_out.push_back(key);
        return true;
    }
    std::string storage;
    const char* text = ical::raw_summary(event, storage);
    // False sends the event to the kept ones.
    if (text == nullptr || *text == '\0')
        return false;
    s.own_texts[key] = text;
    return true;
}

}  // namespace

// Gives the master first and then the overrides in time order, all with the same stamp. The caller
// owns the events.
std::vector<ical::t_component_ptr> series_events(const t_series& s, platform::t_date_time now)
{
    const icaltimetype stamp = ical::ical_utc_of_local(now);
    std::vector<ical::t_component_ptr> events;
    icalcomponent* master = event_for(s, s.first, s.text, stamp);
    add_line(master, "RRULE:" + rrule_text(s.rule, s.first));
    for (const t_block_key& key : s.left_out)
        add_time(master, "EXDATE", key, time_text(key));
    icalproperty* level = icalproperty_new_x(level_names[calendar::level_of(s.first)]);
    icalproperty_set_x_name(level, block_property_name);
    icalcomponent_add_property(master, level);
    events.emplace_back(master);
    for (const auto& [key, text] : s.own_texts) {
        icalcomponent* override = event_for(s, key, text, stamp);
        // The same text as the override's DTSTART, because an override changes the words of an
        // occurrence and not its block.
        add_time(override, "RECURRENCE-ID", key, time_text(key));
        events.emplace_back(override);
    }
    return events;
}

std::string series_file_text(const t_series_book& book, platform::t_date_time now)
{
    ical::t_component_ptr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(product_id));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // Releasing each event hands it to the calendar, which frees it together with itself.
    for (const t_series& s : book.series)
        for (ical::t_component_ptr& event : series_events(s, now))
            icalcomponent_add_component(calendar.get(), event.release());
    // The buffer from this variant belongs to the caller, so it is freed once copied.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string out(text);
    icalmemory_free_buffer(text);
    if (book.kept_events.empty())
        return out;
    // The kept events go in as the file had them, before the calendar ends.
    const std::string end = "END:VCALENDAR\r\n";
    std::string kept;
    // Each kept event must end with a line break, or the next line would run on from its END line.
    for (const std::string& bytes : book.kept_events) {
        kept += bytes;
        if (kept.empty() || kept.back() != '\n')
            kept += "\r\n";
    }
    // This counts on the text ending with exactly that 15-character line: of 500 characters, the
    // kept events go in at 485. A shorter text gets them at its end.
    out.insert(out.size() >= end.size() ? out.size() - end.size() : out.size(), kept);
    return out;
}

t_series_book read_series_text(std::string_view bytes)
{
    t_series_book book;
    const ical::t_ical_layout layout = ical::scan_ical(bytes);
    // A file of nothing but blanks and control characters counts as an empty book. Any other byte
    // raises an error, so that a file of another kind is not taken for empty and then saved over.
    // The cast makes bytes above 127 count as content.
    if (!layout.holds_calendar) {
        for (char c : bytes)
            if (static_cast<unsigned char>(c) > ' ')
                throw platform::t_error("holds no iCalendar data");
        return book;
    }
    std::vector<t_read_event> events;
    for (const ical::t_event_span& span : layout.events) {
        t_read_event e;
        e.bytes = std::string(bytes.substr(span.begin, span.length));
        e.component = ical::parse_component(e.bytes);
        // An event that does not parse still goes into the list, and its bytes are kept.
        if (e.component) {
            if (const char* uid = icalcomponent_get_uid(e.component.get()))
                e.uid = uid;
            e.override = !icaltime_is_null_time(icalcomponent_get_recurrenceid(e.component.get()));
        }
        events.push_back(std::move(e));
    }
    // Masters first, so that each override finds its series wherever it stands.
    std::map<std::string, size_t> by_uid;
    // UIDs with a master among the kept events. Their overrides have to be kept as well, or a save
    // would part them from that master.
    std::map<std::string, bool> kept_uids;
    for (t_read_event& e : events) {
        if (e.override || !e.component)
            continue;
        // Only the first usable master of a UID becomes a series; a second one is kept, and
        // through its UID so are the overrides of both.
        std::optional<t_series> s = by_uid.count(e.uid) ? std::nullopt : series_of(e.component.get());
        if (s) {
            // An index is stored because the vector may move its elements as it grows.
            by_uid[e.uid] = book.series.size();
            book.series.push_back(std::move(*s));
            e.bytes.clear();
        } else {
            kept_uids[e.uid] = true;
        }
    }
    for (t_read_event& e : events) {
        if (e.bytes.empty())
            continue;
        const auto found = by_uid.find(e.uid);
        // An override is taken only when its UID has a series and no kept master. The rest,
        // including overrides without any master, are kept in file order.
        if (e.override && e.component && !kept_uids.count(e.uid) && found != by_uid.end() &&
            add_override(book.series[found->second], e.component.get()))
            continue;
        book.kept_events.push_back(std::move(e.bytes));
    }
    return book;
}

t_series_book load_series(const std::string& path, const std::string& backup_path)
{
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole path is the name.
    const std::string name = path.substr(path.rfind('/') + 1);
    try {
        const std::optional<std::string> bytes = platform::read_file_if_exists(path);
        // A missing file gives an empty book and leaves the backup as it was.
        if (!bytes)
            return {};
        // The copy is made before the text is read, so even a file that fails to parse has been
        // backed up. If the copy fails, the load fails with it.
        platform::write_file_atomically(backup_path, *bytes, platform::permission_bits(path));
        return read_series_text(*bytes);
    } catch (const platform::t_error& e) {
        throw platform::t_error(name + ": " + e.what());
    }
}

void save_series(const std::string& path, const t_series_book& book, platform::t_date_time now,
                 platform::t_mode_cap cap)
{
    try {
        // The whole text is built before the write begins, so an error in building it leaves the
        // file on disk untouched.
        platform::write_file_atomically(path, series_file_text(book, now), cap);
    } catch (const platform::t_error& e) {
        throw platform::t_error(path.substr(path.rfind('/') + 1) + ": " + e.what());
    }
}

}  // namespace series
