#pragma once
// What a sync did, in words for the user.
#include <string>

#include "sync/merge.h"

namespace caldav_sync {

// The merge out's notes and the merge in's, with the merge in's counts of
// what was sent and received.
t_summary combined(const t_summary& out, const t_summary& in);

// "Sent: 2 new, 1 changed, 0 deleted." and the like, a line each, with the
// blocks of conflicts and notes and the skipped items by reason.
std::string summary_text(const t_summary& s);

}  // namespace caldav_sync
