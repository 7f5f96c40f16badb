/*
 * Turns a TZID into a libical zone by trying ever looser readings, and keeps each answer, null
 * included, so that a name is searched once per object. A lookup that ends at a definition in the
 * calendar also records the span this definition covers, provided the system knows the same name.
 * The choice between the two zones for a given time rests on these records, so a name has to be
 * looked up before its times are judged. The zones are borrowed from the calendar or from libical
 * and are not freed here; the calendar must outlive the object.
 */
#include "ical/zone_names.h"

#include <QByteArray>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <utility>

namespace ical {

namespace {

struct t_display_name {
    const char* places;  // the display name after its "(UTC+hh:mm) "
    // Several entries may share one id, as older and newer wordings of the same zone do.
    const char* windows_id;
};

// The names Windows shows for its zones, as calendar programs on Windows
// write them into TZID in place of the zone's id.
constexpr t_display_name display_names[] = {
    {"International Date Line West", "Dateline Standard Time"},
    {"Hawaii", "Hawaiian Standard Time"},
    {"Alaska", "Alaskan Standard Time"},
    {"Pacific Time (US & Canada)", "Pacific Standard Time"},
    {"Arizona", "US Mountain Standard Time"},
    {"Mountain Time (US & Canada)", "Mountain Standard Time"},
    {"Central America", "Central America Standard Time"},
    {"Central Time (US & Canada)", "Central Standard Time"},
    {"Saskatchewan", "Canada Central Standard Time"},
    {"Guadalajara, Mexico City, Monterrey", "Central Standard Time (Mexico)"},
    {"Bogota, Lima, Quito, Rio Branco", "SA Pacific Standard Time"},
    {"Eastern Time (US & Canada)", "Eastern Standard Time"},
    {"Atlantic Time (Canada)", "Atlantic Standard Time"},
    {"Newfoundland", "Newfoundland Standard Time"},
    {"Brasilia", "E. South America Standard Time"},
    {"City of Buenos Aires", "Argentina Standard Time"},
    {"Buenos Aires", "Argentina Standard Time"},
    {"Coordinated Universal Time", "UTC"},
    {"Dublin, Edinburgh, Lisbon, London", "GMT Standard Time"},
    {"Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London", "GMT Standard Time"},
    {"Monrovia, Reykjavik", "Greenwich Standard Time"},
    {"Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna", "W. Europe Standard Time"},
    {"Belgrade, Bratislava, Budapest, Ljubljana, Prague", "Central Europe Standard Time"},
    {"Brussels, Copenhagen, Madrid, Paris", "Romance Standard Time"},
    {"Sarajevo, Skopje, Warsaw, Zagreb", "Central European Standard Time"},
    {"West Central Africa", "W. Central Africa Standard Time"},
    {"Athens, Bucharest", "GTB Standard Time"},
    {"Athens, Bucharest, Istanbul", "GTB Standard Time"},
    {"Cairo", "Egypt Standard Time"},
    {"Harare, Pretoria", "South Africa Standard Time"},
    {"Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius", "FLE Standard Time"},
    {"Helsinki, Kiev, Riga, Sofia, Tallinn, Vilnius", "FLE Standard Time"},
    {"Jerusalem", "Israel Standard Time"},
    {"Istanbul", "Turkey Standard Time"},
    {"Moscow, St. Petersburg", "Russian Standard Time"},
    {"Moscow, St. Petersburg, Volgograd", "Russian Standard Time"},
    {"Kuwait, Riyadh", "Arab Standard Time"},
    {"Tehran", "Iran Standard Time"},
    {"Abu Dhabi, Muscat", "Arabian Standard Time"},
    {"Karachi", "Pakistan Standard Time"},
    {"Chennai, Kolkata, Mumbai, New Delhi", "India Standard Time"},
    {"Kathmandu", "Nepal Standard Time"},
    {"Dhaka", "Bangladesh Standard Time"},
    {"Bangkok, Hanoi, Jakarta", "SE Asia Standard Time"},
    {"Beijing, Chongqing, Hong Kong, Urumqi", "China Standard Time"},
    {"Kuala Lumpur, Singapore", "Singapore Standard Time"},
    {"Perth", "W. Australia Standard Time"},
    {"Taipei", "Taipei Standard Time"},
    {"Osaka, Sapporo, Tokyo", "Tokyo Standard Time"},
    {"Seoul", "Korea Standard Time"},
    {"Adelaide", "Cen. Australia Standard Time"},
    {"Darwin", "AUS Central Standard Time"},
    {"Brisbane", "E. Australia Standard Time"},
    {"Canberra, Melbourne, Sydney", "AUS Eastern Standard Time"},
    {"Hobart", "Tasmania Standard Time"},
    {"Auckland, Wellington", "New Zealand Standard Time"},
};

// Shortest shortened name that still picks one entry.
constexpr size_t min_prefix = 4;

// A display name as it is compared: without case or blanks, "&" as "and"
// ("Eastern Time (US and Canada)").
std::string folded(std::string_view s)
{
    std::string out;
    // Both sides of a comparison must pass through here: "Eastern Time (US & Canada)" and "eastern
    // time (US and Canada)" both become "easterntime(usandcanada)". The casts to unsigned char are
    // needed because the cctype functions are undefined for negative values, which bytes above 127
    // can be where char is signed.
    for (char c : s) {
        if (c == '&')
            out += "and";
        else if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The name without its "(UTC-05:00)", "(GMT +01:00)" or "(UTC)" in front.
std::string_view places_of(std::string_view name)
{
    if (name.empty() || name.front() != '(')
        return name;
    const size_t close = name.find(')');
    if (close == std::string_view::npos)
        return name;
    // Only a bracket that starts with utc or gmt once folded is cut off, so a name with some other
    // bracket in front stays whole. The blank left after the bracket does no harm, since the
    // caller folds the result.
    const std::string head = folded(name.substr(1, close - 1));
    if (head.rfind("utc", 0) != 0 && head.rfind("gmt", 0) != 0)
        return name;
    name.remove_prefix(close + 1);
    return name;
}

// Old names of the zone database that newer systems keep only in an extra
// package, as calendar programs still write them.
constexpr std::pair<const char*, const char*> old_names[] = {
    {"US/Alaska", "America/Anchorage"},
    {"US/Aleutian", "America/Adak"},
    {"US/Arizona", "America/Phoenix"},
    {"US/Central", "America/Chicago"},
    {"US/East-Indiana", "America/Indiana/Indianapolis"},
    {"US/Eastern", "America/New_York"},
    {"US/Hawaii", "Pacific/Honolulu"},
    {"US/Michigan", "America/Detroit"},
    {"US/Mountain", "America/Denver"},
    {"US/Pacific", "America/Los_Angeles"},
    {"US/Samoa", "Pacific/Pago_Pago"},
    {"Canada/Atlantic", "America/Halifax"},
    {"Canada/Central", "America/Winnipeg"},
    {"Canada/Eastern", "America/Toronto"},
    {"Canada/Mountain", "America/Edmonton"},
    {"Canada/Newfoundland", "America/St_Johns"},
    {"Canada/Pacific", "America/Vancouver"},
    {"Asia/Calcutta", "Asia/Kolkata"},
    {"Asia/Katmandu", "Asia/Kathmandu"},
    {"Asia/Saigon", "Asia/Ho_Chi_Minh"},
    {"Europe/Kiev", "Europe/Kyiv"},
    {"Europe/Kyiv", "Europe/Kiev"},
    {"GB", "Europe/London"},
    {"Eire", "Europe/Dublin"},
    {"Japan", "Asia/Tokyo"},
};

// A zone of the system's database, also by an old name of it.
icaltimezone* builtin(const std::string& name)
{
    // An unknown Windows id arrives here as an empty name, as does the tail after a closing slash;
    // both count as not found.
    if (name.empty())
        return nullptr;
    if (icaltimezone* z = icaltimezone_get_builtin_timezone(name.c_str()))
        return z;
    // The system's own entry comes first, so this table matters only for names it lacks. The
    // replacement is looked up directly and not through this function again: Europe/Kiev and
    // Europe/Kyiv point at each other, and a recursive call would never end on a system that has
    // neither.
    for (const auto& [old_name, name_now] : old_names)
        if (name == old_name)
            return icaltimezone_get_builtin_timezone(name_now);
    return nullptr;
}

bool wall_before(const icaltimetype& a, const icaltimetype& b)
{
    // Arrays compare field by field from the year down, and the zones of the two times play no
    // part. A pure date counts as midnight, so it comes before 00:00:01 of the same day and equals
    // 00:00:00.
    const auto fields = [](const icaltimetype& t) {
        return std::array<int, 6>{t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                  t.is_date ? 0 : t.second};
    };
    return fields(a) < fields(b);
}

// The last onset a rule of an observance gives; nothing when it goes on
// without end.
std::optional<icaltimetype> last_onset(const icalrecurrencetype& rule, const icaltimetype& first)
{
    // An UNTIL is taken as the end as it stands, without walking the rule. With neither UNTIL nor
    // COUNT (libical leaves count at 0) the rule has no end.
    if (!icaltime_is_null_time(rule.until))
        return rule.until;
    if (rule.count == 0)
        return std::nullopt;
    // With a COUNT the onsets are walked to the last one: yearly on the last Sunday of March, from
    // 2020-03-29 with COUNT=3, gives 2022-03-27. If libical makes no iterator for the rule, the
    // first onset stands as the last.
    icaltimetype last = first;
    if (icalrecur_iterator* it = icalrecur_iterator_new(rule, first)) {
        // Zone rules give one onset a year: a count beyond centuries is no truncated zone.
        constexpr int most_onsets = 1000;
        // The step limit also bounds the time spent on a huge COUNT taken from a file. Reaching it
        // counts as endless.
        int steps = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && steps < most_onsets;
             t = icalrecur_iterator_next(it), ++steps)
            last = t;
        icalrecur_iterator_free(it);
        if (steps == most_onsets)
            return std::nullopt;
    }
    return last;
}

}  // namespace

std::string windows_id_of_display_name(const std::string& name)
{
    // "(UTC+02:00) Athens..." becomes "athens" here: the bracket goes, folding drops the blank,
    // and the trailing dots are stripped. A name that is nothing but "(UTC)" ends up empty and
    // matches nothing; without that check further down it would merely fall through the whole
    // table.
    std::string places = folded(places_of(name));
    while (!places.empty() && (places.back() == '.' || places.back() == ','))
        places.pop_back();
    if (places.size() >= 3 && places.compare(places.size() - 3, 3, "\xe2\x80\xa6") == 0)
        places.resize(places.size() - 3);  // an ellipsis character
    if (places.empty())
        return {};
    const t_display_name* found = nullptr;
    for (const t_display_name& d : display_names) {
        const std::string known = folded(d.places);
        // A full match wins wherever it stands in the table, which is why a prefix match is only
        // remembered while the loop goes on. Among prefix matches the first in table order is
        // kept, so the order of the entries matters: "athens" fits two of them and takes the
        // earlier.
        if (known == places)
            return d.windows_id;
        if (places.size() >= min_prefix && known.rfind(places, 0) == 0 && found == nullptr)
            found = &d;
    }
    return found != nullptr ? found->windows_id : std::string();
}

icaltimezone* t_zone_names::zone(const std::string& tzid)
{
    // Besides saving time, this keeps a repeated TZID from adding its partial zone again. A null
    // is remembered too, so an unknown name is not searched twice.
    const auto known = known_.find(tzid);
    if (known != known_.end())
        return known->second;
    icaltimezone* z = find(tzid);
    known_.emplace(tzid, z);
    return z;
}

icaltimezone* t_zone_names::meant(icaltimezone* zone, const icaltimetype& wall) const
{
    for (const t_partial_zone& p : partial_) {
        // Either zone of a pair matches, so a time already assigned to the system's zone can still
        // be moved to the file's, and the reverse. The first matching pair decides.
        if (zone != p.file && zone != p.system)
            continue;
        // Both ends belong to the file's zone. With a span from 2024-03-31 02:00 to 2024-10-27
        // 03:00, a time in July 2024 gets the file's zone and one in January 2025 the system's.
        // Without a last change only the start limits it.
        const bool covered = !wall_before(wall, p.first) && (!p.last || !wall_before(*p.last, wall));
        return covered ? p.file : p.system;
    }
    return zone;
}

void t_zone_names::note_partial(icaltimezone* file, icaltimezone* system)
{
    icalcomponent* definition = icaltimezone_get_component(file);
    if (definition == nullptr)
        return;
    std::optional<icaltimetype> first, last;
    bool endless = false;
    // The span runs over all STANDARD and DAYLIGHT parts together: the earliest DTSTART opens it,
    // and the latest onset from a DTSTART, RRULE or RDATE closes it. Parts without a DTSTART are
    // passed over.
    for (icalcomponent* o = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(o);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        const icaltimetype start = icalcomponent_get_dtstart(o);
        if (icaltime_is_null_time(start))
            continue;
        const auto later = [&](const icaltimetype& t) {
            if (!last || wall_before(*last, t))
                last = t;
        };
        if (!first || wall_before(start, *first))
            first = start;
        later(start);
        for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            const auto onset = last_onset(icalproperty_get_rrule(p), start);
            // One rule without end is enough to leave the whole span open, whatever last changes
            // the other parts give.
            if (!onset)
                endless = true;
            else
                later(*onset);
        }
        for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(o, ICAL_RDATE_PROPERTY))
            later(icalproperty_get_rdate(p).time);
    }
    // Without a usable observance there is no span to compare with, so nothing is recorded and the
    // file's zone then holds for every time.
    if (!first)
        return;
    partial_.push_back({file, system, *first, endless ? std::nullopt : last});
}

icaltimezone* t_zone_names::find(const std::string& tzid)
{
    std::string name = tzid;
    // Quotes are removed only as a pair; the length check keeps a lone quote character from
    // counting as both.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    // The file's own definition goes before the system's zone of the same name, because the file
    // may define it differently.
    if (calendar_ != nullptr)
        if (icaltimezone* z = icalcomponent_get_timezone(calendar_, name.c_str())) {
            // A program that writes only the years it needs means the
            // system's zone of that name for the others.
            if (icaltimezone* system = builtin(name))
                note_partial(z, system);
            return z;
        }
    if (icaltimezone* z = builtin(name))
        return z;
    // Qt maps a Windows id to a database name, which must then exist in libical as well; otherwise
    // the search goes on with the next reading.
    const auto windows = [](const std::string& id) {
        const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(QByteArray::fromStdString(id));
        return builtin(iana.toStdString());
    };
    if (icaltimezone* z = windows(name))
        return z;
    // The looser match by display name comes only after the name has failed as an exact id.
    const std::string id = windows_id_of_display_name(name);
    if (!id.empty())
        if (icaltimezone* z = windows(id))
            return z;
    // A database name behind a prefix of the writing program's own
    // ("/mozilla.org/20050126_1/Europe/Berlin"): each tail after a slash.
    for (size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
        if (icaltimezone* z = builtin(name.substr(slash + 1)))
            return z;
    return nullptr;
}

}  // namespace ical
