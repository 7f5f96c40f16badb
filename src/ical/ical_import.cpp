/*
 * Reads the bytes of an iCalendar file into import candidates and counts of what was left out.
 * read_ical decodes and scans the text, and t_reader goes over the event spans in two passes. The
 * first settles which versions count and what each event adds; then the recurring events are run
 * in child processes, and the second pass collects the candidates in file order. Events are parsed
 * anew from their spans whenever they are needed, so the text must stay in place throughout.
 */
#include "ical/ical_import.h"

#include <limits>
#include <map>
#include <memory>
#include <algorithm>
#include <functional>

#include <libical/ical.h>

#include "ical/bounded_jobs.h"
#include "ical/event_reading.h"
#include "ical/event_times.h"
#include "ical/ical_parse.h"
#include "ical/quiet_stderr.h"
#include "ical/recurring_events.h"
#include "ical/text_encoding.h"
#include "platform/error.h"

namespace ical {

namespace {

constexpr const char* text_not_ical = "not an iCalendar file (no VCALENDAR or VEVENT could be read)";
constexpr const char* text_nul_bytes = "not an iCalendar file (it holds NUL bytes)";

// Which of two versions of one event counts: the higher SEQUENCE, then the
// later LAST-MODIFIED, then the later DTSTAMP.
struct t_version {
    // version_of fills these by position, so their order must match its braces; it is not the
    // order in which newer_than compares them.
    long long modified = 0;
    long long stamp = 0;
    int sequence = 0;

    // A strict order: SEQUENCE 2 beats SEQUENCE 1 whatever their dates, and of two versions equal
    // in all three neither is newer.
    bool newer_than(const t_version& o) const
    {
        if (sequence != o.sequence)
            return sequence > o.sequence;
        if (modified != o.modified)
            return modified > o.modified;
        return stamp > o.stamp;
    }
};

// A moment of LAST-MODIFIED or DTSTAMP as seconds, for their order; the
// lowest when the event has none.
long long stamp_of(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (p == nullptr)
        return std::numeric_limits<long long>::min();
    const icaltimetype t = icalproperty_get_datetime_with_component(p, event);
    if (icaltime_is_null_time(t))
        return std::numeric_limits<long long>::min();
    // A time without a zone is read as UTC, so the order of two versions does not depend on the
    // machine's zone.
    const icaltimezone* zone = t.zone != nullptr ? t.zone : icaltimezone_get_utc_timezone();
    return static_cast<long long>(icaltime_as_timet_with_zone(t, zone));
}

t_version version_of(icalcomponent* event)
{
    return {stamp_of(event, ICAL_LASTMODIFIED_PROPERTY), stamp_of(event, ICAL_DTSTAMP_PROPERTY),
            icalcomponent_get_sequence(event)};
}

// UID, a newline and the RECURRENCE-ID's value: "a1\n" for the event itself, "a1\n20240305T090000"
// for one that replaces an occurrence. The newline is there even without a RECURRENCE-ID, so an
// empty key means that there is no UID.
std::string version_key(icalcomponent* event)
{
    const char* uid = icalcomponent_get_uid(event);
    if (uid == nullptr)
        return {};
    std::string key = uid;
    key += '\n';
    if (icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        if (const char* value = icalproperty_get_value_as_string(id))
            key += value;
    return key;
}

// times keeps a reference to *names. The pointers hold both objects at a fixed address while the
// vector of these grows, and the order of the members destroys times first.
struct t_calendar_zones {
    std::unique_ptr<t_zone_names> names;
    std::unique_ptr<t_event_times> times;
};

// One VEVENT of the file, as small as it can be kept: the reading holds
// these for every event, not the events.
struct t_entry {
    t_event_span span;
    t_version version;
    uint32_t adds = 0;  // the messages it gives when it does not recur
    bool recurring = false;
    bool superseded = false;
};

// The hash of an event's UID and RECURRENCE-ID.
struct t_keyed {
    // Different texts may share a hash, so equal hashes only make two events possible versions of
    // each other.
    size_t hash;
    uint32_t entry;
};

// An event's RECURRENCE-ID, kept with the event that has it until it is
// known which versions count.
struct t_override {
    // An index into entries_, by which its superseded mark is looked up later.
    size_t entry;
    std::string uid;
    icaltimetype id;
};

// Works on one file and is meant for a single call of read. It holds views and references to the
// text, the layout and the result, all of which must outlive it.
class t_reader {
public:
    t_reader(std::string_view text, t_ical_layout& layout, const t_import_options& options, t_ical_reading& out)
        : text_(text), layout_(layout), out_(out), events_(options, overrides_), options_(options)
    {
        // One element per calendar in layout order, because times_of looks zones up by the span's
        // calendar index.
        for (const t_component_ptr& calendar : layout.calendars) {
            auto& zones = zones_.emplace_back();
            zones.names = std::make_unique<t_zone_names>(calendar.get());
            zones.times = std::make_unique<t_event_times>(*zones.names, calendar_zone(calendar.get(), *zones.names));
        }
    }

    void read()
    {
        // The order matters: this fills entries_ and overrides_, which run_recurring needs, and
        // gather then takes the results by their position among the recurring events.
        note_events();
        std::vector<std::optional<t_event_result>> recurring = run_recurring();
        gather(recurring);
    }

private:
    t_component_ptr event(const t_event_span& span) const
    {
        // Parsed afresh on each call and freed with the returned pointer. It may be null, which
        // note_events checks; spans that fail there get no entry.
        return parse_component(text_.substr(span.begin, span.length));
    }

    t_event_times& times_of(const t_entry& entry) { return *zones_[entry.span.calendar].times; }

    // First pass: which versions count, what replaces what, which events
    // recur and how many messages each of the others gives.
    void note_events()
    {
        std::vector<t_keyed> keyed;
        std::vector<t_override> overrides;
        entries_.reserve(layout_.events.size());
        for (const t_event_span& span : layout_.events) {
            const t_component_ptr e = event(span);
            if (!e || icalcomponent_isa(e.get()) != ICAL_VEVENT_COMPONENT)
                continue;
            ++out_.events;
            t_entry& entry = entries_.emplace_back();
            entry.span = span;
            // An event without a UID has no key. It is never compared with others and so never
            // superseded.
            if (const std::string key = version_key(e.get()); !key.empty()) {
                entry.version = version_of(e.get());
                keyed.push_back({std::hash<std::string>{}(key), static_cast<uint32_t>(entries_.size() - 1)});
            }
            icalproperty* id = icalcomponent_get_first_property(e.get(), ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(e.get());
            if (id != nullptr && uid != nullptr) {
                bool unknown = false;
                // The flag for an unknown zone is dropped here: such an ID is kept as a floating
                // time.
                overrides.push_back({entries_.size() - 1, uid,
                                     times_of(entry).zoned(id, icalproperty_get_recurrenceid(id), unknown)});
            }
            std::string text;
            // No result means that the event recurs. Only the number of messages is kept; gather
            // reads the event again for the messages themselves.
            const std::optional<t_event_result> r = events_.read_at_once(e.get(), times_of(entry), text);
            entry.recurring = !r;
            entry.adds = r ? static_cast<uint32_t>(r->adds()) : 0;
        }
        layout_.events = {};  // the entries hold the spans now
        // Must come before the two loops below, which go by the marks: only the IDs of versions
        // that count may take out occurrences.
        mark_superseded(keyed);
        for (t_override& o : overrides)
            if (!superseded(entries_[o.entry]))
                overrides_[o.uid].push_back(o.id);
        for (const t_entry& entry : entries_)
            if (superseded(entry))
                ++out_.skip(t_skip_reason::superseded);
    }

    // The versions of one event are the events of one UID and RECURRENCE-ID.
    // They are found by the hashes of those, kept instead of the texts, and
    // among the events of one hash told apart by their texts again.
    void mark_superseded(std::vector<t_keyed>& keyed)
    {
        // Brings equal hashes next to each other, and within one hash keeps the events in file
        // order.
        std::sort(keyed.begin(), keyed.end(), [](const t_keyed& a, const t_keyed& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.entry < b.entry;
        });
        for (size_t from = 0; from < keyed.size();) {
            size_t to = from + 1;
            while (to < keyed.size() && keyed[to].hash == keyed[from].hash)
                ++to;
            // A hash that occurs once has no other version, which spares parsing that event again.
            if (to - from > 1) {
                std::map<std::string, std::vector<uint32_t>> versions;
                for (size_t k = from; k < to; ++k)
                    versions[version_key(event(entries_[keyed[k].entry].span).get())].push_back(keyed[k].entry);
                for (const auto& [key, same] : versions) {
                    t_version newest = entries_[same.front()].version;
                    for (uint32_t i : same)
                        if (entries_[i].version.newer_than(newest))
                            newest = entries_[i].version;
                    // With SEQUENCE 0, 2 and 2 and equal dates, the newest is 2: the first event
                    // is superseded, and both others stay, as neither is newer than the other.
                    for (uint32_t i : same)
                        entries_[i].superseded = newest.newer_than(entries_[i].version);
                }
            }
            from = to;
        }
    }

    static bool superseded(const t_entry& entry) { return entry.superseded; }

    // The recurring events, each in a child process within its bound of
    // time, in file order until the messages of the events up to one pass
    // the most one import adds: no later event is read then.
    std::vector<std::optional<t_event_result>> run_recurring()
    {
        std::vector<size_t> recurring;
        std::vector<long long> adds_before;  // the messages of the events before each
        long long adds = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (superseded(entries_[i]))
                continue;
            if (entries_[i].recurring) {
                recurring.push_back(i);
                adds_before.push_back(adds);
            }
            // Recurring events have adds 0 here, so this sums the others only. For a single event,
            // a recurring one, a single and a recurring one, adds_before becomes 1 and 2.
            adds += entries_[i].adds;
        }
        std::vector<std::optional<t_event_result>> results(recurring.size());
        if (recurring.empty())
            return results;
        long long recurring_adds = 0;
        run_bounded_jobs(
            recurring.size(),
            [&](size_t j) {
                const t_entry& entry = entries_[recurring[j]];
                const t_component_ptr e = event(entry.span);
                // Runs in the child process, so only the returned bytes reach the parent; changes
                // to captured variables would be lost.
                return encoded(events_.read_recurring(e.get(), times_of(entry)));
            },
            options_.seconds_per_recurrence,
            [&](size_t j, std::optional<std::string> answer) {
                if (!answer && past_deadline())
                    return false;  // not run: counted in events_not_read
                // No answer while time is left, or one that cannot be decoded, counts as a single
                // bad_rule skip and adds no messages.
                std::optional<t_event_result> r = answer ? decoded(*answer) : std::nullopt;
                if (!r) {
                    r.emplace();
                    ++r->skip(t_skip_reason::bad_rule);
                }
                recurring_adds += static_cast<long long>(r->adds());
                results[j] = std::move(r);
                // The result that passes the limit is still stored, and false then ends the run.
                // Events after it keep an empty result, which gather takes as not read. A total
                // equal to the limit goes on.
                return adds_before[j] + recurring_adds <= max_import_messages && !past_deadline();
            },
            options_.deadline);
        return results;
    }

    bool past_deadline() const
    {
        // Without a deadline this is never true; the moment of the deadline itself counts as past.
        return options_.deadline && !(std::chrono::steady_clock::now() < *options_.deadline);
    }

    // Second pass, in file order, up to max_import_messages: an event not
    // read (past the limit, or whose recurrence was not run for it) and all
    // after it are counted.
    void gather(std::vector<std::optional<t_event_result>>& recurring)
    {
        size_t next_recurring = 0;
        // Counts the events from the current one to the end. If the third of five is not taken,
        // left is still 3, which includes that event.
        long long left = 0;
        for (const t_entry& entry : entries_)
            left += superseded(entry) ? 0 : 1;
        for (const t_entry& entry : entries_) {
            if (superseded(entry))
                continue;
            // recurring holds results in the order of entries_ without the superseded ones, so
            // this index must advance for each recurring entry that is not skipped above.
            std::optional<t_event_result>* ran = entry.recurring ? &recurring[next_recurring++] : nullptr;
            const size_t adds = ran != nullptr ? (*ran ? (*ran)->adds() : 0) : entry.adds;
            const bool not_run = ran != nullptr && !*ran;
            // An event is taken whole or not at all, and the first that does not fit ends the
            // pass, even if a smaller one after it would fit.
            if (not_run || static_cast<long long>(out_.candidates.size() + adds) > max_import_messages) {
                out_.events_not_read += left;
                return;
            }
            --left;
            const t_component_ptr e = event(entry.span);
            std::string text;
            t_event_result r;
            if (ran != nullptr) {
                r = std::move(**ran);
                // The result has no field for the text of its occurrences, so readable is called
                // for that alone. Its counts go into a result that is thrown away, so as not to be
                // added to those of r.
                t_event_result checks;
                events_.readable(e.get(), checks, text);
            } else {
                // There is a result to dereference, because note_events marks an event as
                // recurring when read_at_once gives none.
                r = *events_.read_at_once(e.get(), times_of(entry), text);
            }
            // take appends to the end, so this is the index of the event's first candidate, if it
            // gives one.
            const size_t before = out_.candidates.size();
            take(r, text);
            if (options_.describe_recurring)
                describe(e.get(), entry, ran != nullptr, r, text, before);
        }
    }

    void describe(icalcomponent* event, const t_entry& entry, bool recurring, const t_event_result& r,
                  const std::string& text, size_t before)
    {
        const size_t given = out_.candidates.size() - before;
        if (recurring) {
            t_recurring_event d = describe_recurring(event, times_of(entry), text_.substr(entry.span.begin,
                                                     entry.span.length), text, r);
            // An index rather than a pointer, since candidates still grows. It holds only as long
            // as the order of the candidates is kept.
            d.first_candidate = before;
            d.candidate_count = given;
            out_.recurring.push_back(std::move(d));
        } else if (std::optional<t_override_event> o = describe_override(event, times_of(entry), text, r)) {
            // With candidates from 7 on and one given, the override points to 7. When it gave
            // none, the field stays as describe_override left it.
            if (given == 1)
                o->candidate = before;
            out_.overrides.push_back(std::move(*o));
        }
    }

    void take(const t_event_result& r, const std::string& text)
    {
        for (size_t k = 0; k < skip_reason_count; ++k)
            out_.skipped[k] += r.skipped[k];
        out_.in_local_time += r.in_local_time;
        // One event whose count is only a lower bound makes the total one too, so the flag is
        // never taken back.
        out_.over_limit_is_lower_bound = out_.over_limit_is_lower_bound || r.lower_bound;
        // adds counts 1 whenever own is set. The limit in gather thus relies on a result with its
        // own record having no occurrences besides.
        if (r.own)
            out_.candidates.push_back(*r.own);
        for (const auto& o : r.occurrences)
            out_.candidates.push_back({o.key, text, std::nullopt, o.start});
    }

    std::string_view text_;
    t_ical_layout& layout_;
    t_ical_reading& out_;
    // events_ refers to this map rather than copying it, so the IDs that note_events adds after
    // construction are seen when the recurrences are read.
    t_overrides overrides_;
    t_event_reader events_;
    t_import_options options_;
    std::vector<t_calendar_zones> zones_;
    std::vector<t_entry> entries_;
};

}  // namespace

const char* skip_reason_text(t_skip_reason reason)
{
    // A reason without a case gives the empty string, so a new one needs its text here. The 10,000
    // is fixed in its text and must follow a change of that limit by hand.
    switch (reason) {
    case t_skip_reason::begun: return "whose block has begun";
    case t_skip_reason::no_start: return "without DTSTART";
    case t_skip_reason::out_of_range: return "dated outside the years 1 to 9999";
    case t_skip_reason::bad_rule: return "with a recurrence that cannot be followed to the years shown";
    case t_skip_reason::over_limit: return "beyond 10,000 occurrences of one event";
    case t_skip_reason::no_text: return "without a SUMMARY";
    case t_skip_reason::cancelled: return "cancelled";
    case t_skip_reason::superseded: return "older versions of an event (a higher SEQUENCE of its UID counts)";
    case t_skip_reason::not_event: return "to-dos or journal entries, which are no events";
    case t_skip_reason::outside_dates: return "outside --from and --to";
    }
    return "";
}

long long t_ical_reading::skipped_total() const
{
    long long total = 0;
    // Covers the skip counts alone; events_not_read is kept apart from them.
    for (long long n : skipped)
        total += n;
    return total;
}

// Throws a t_error for text with NUL bytes, without a calendar, or with event lines of which none
// could be read. A calendar without event lines is no error and gives an empty result.
t_ical_reading read_ical(std::string_view bytes, const t_import_options& options)
{
    // Declared ahead of the view and kept to the end of the function, since text may refer to it
    // and the reader's spans are positions in text.
    std::string decoded_text;
    const std::string_view text = calendar_text(bytes, decoded_text);
    // libical takes C strings and would stop at the first NUL, leaving the rest of the file
    // unread.
    if (text.find('\0') != std::string_view::npos)
        throw platform::t_error(text_nul_bytes);
    // A setting for the whole process: malformed input shall make libical calls fail, not abort
    // the program.
    icalerror_set_errors_are_fatal(0);
    // Bound to this scope, so it covers both the scan and the reading and ends on a throw as well.
    const t_quiet_stderr quiet;
    t_ical_layout layout = scan_ical(text);
    if (!layout.holds_calendar)
        throw platform::t_error(text_not_ical);
    t_ical_reading out;
    out.skip(t_skip_reason::not_event) += layout.to_dos_and_journals;
    t_reader(text, layout, options, out).read();
    // Event lines of which not one could be read are no calendar to report
    // as read, with nothing in it.
    if (layout.event_lines > 0 && out.events == 0)
        throw platform::t_error("not an iCalendar file this can read (" + std::to_string(layout.event_lines) +
                                (layout.event_lines == 1 ? " BEGIN:VEVENT line, but no event could be read from it)"
                                                         : " BEGIN:VEVENT lines, but no event could be read from them)"));
    return out;
}

}  // namespace ical
