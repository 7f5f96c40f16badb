#pragma once
// The zone a TZID names, however the writing program spelled it: a
// VTIMEZONE of the file, a zone of the system's database, a Windows zone id
// ("W. Europe Standard Time"), or the display name Windows shows for one
// ("(UTC-05:00) Eastern Time (US & Canada)").
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

namespace ical {

class t_zone_names {
public:
    explicit t_zone_names(icalcomponent* calendar) : calendar_(calendar) {}

    // Null when the name is no zone at all.
    icaltimezone* zone(const std::string& tzid);

    // The zone a wall-clock time of zone is in. A VTIMEZONE of the file
    // whose TZID the system's database knows (some programs write only the
    // years they need) holds from its first observance to its last change;
    // before and after that, the system's zone of that name.
    icaltimezone* meant(icaltimezone* zone, const icaltimetype& wall) const;

private:
    icaltimezone* find(const std::string& tzid);
    void note_partial(icaltimezone* file, icaltimezone* system);

    struct t_partial_zone {
        icaltimezone* file;
        icaltimezone* system;
        icaltimetype first;
        std::optional<icaltimetype> last;  // nothing when its rules go on without end
    };

    icalcomponent* calendar_;
    std::map<std::string, icaltimezone*> known_;
    std::vector<t_partial_zone> partial_;
};

// The Windows zone id of a display name such as "(UTC+01:00) Amsterdam,
// Berlin, Bern, Rome, Stockholm, Vienna", also shortened ("Amsterdam,
// Berlin...") or with "GMT" for "UTC"; empty when none matches.
std::string windows_id_of_display_name(const std::string& name);

}  // namespace ical
