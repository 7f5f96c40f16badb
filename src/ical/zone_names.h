#pragma once
// The zone a TZID names, however the writing program spelled it: a
// VTIMEZONE of the file, a zone of the system's database, a Windows zone id
// ("W. Europe Standard Time"), or the display name Windows shows for one
// ("(UTC-05:00) Eastern Time (US & Canada)").
#include <map>
#include <string>

#include <libical/ical.h>

namespace ical {

class t_zone_names {
public:
    explicit t_zone_names(icalcomponent* calendar) : calendar_(calendar) {}

    // Null when the name is no zone at all.
    icaltimezone* zone(const std::string& tzid);

private:
    icaltimezone* find(const std::string& tzid) const;

    icalcomponent* calendar_;
    std::map<std::string, icaltimezone*> known_;
};

// The Windows zone id of a display name such as "(UTC+01:00) Amsterdam,
// Berlin, Bern, Rome, Stockholm, Vienna", also shortened ("Amsterdam,
// Berlin...") or with "GMT" for "UTC"; empty when none matches.
std::string windows_id_of_display_name(const std::string& name);

}  // namespace ical
