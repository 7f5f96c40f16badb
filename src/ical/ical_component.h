#pragma once
// A libical component owned like any other object: freed with its children
// when its owner goes, whichever way the code leaves.
#include <memory>

#include <libical/ical.h>

namespace ical {

struct t_component_deleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using t_component_ptr = std::unique_ptr<icalcomponent, t_component_deleter>;

}  // namespace ical
