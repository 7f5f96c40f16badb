#pragma once
// The words of the window's sync mark, shown while this machine and the
// server do not agree: in its tooltip and its accessible description.
#include <optional>
#include <string>

#include "platform/datetime.h"

namespace session {

// "not synced since 19:42" (the time alone on the same day, with the day and
// month before it on another), or "not synced yet".
std::string not_synced_text(const std::optional<platform::t_date_time>& last_success, platform::t_date_time now);

}  // namespace session
