#include "session/save_schedule.h"

#include <algorithm>

namespace session {

void t_save_schedule::changed(int64_t now, bool deletion)
{
    if (!first_)
        first_ = now;
    last_ = now;
    ++(deletion ? deletions_ : entries_);
}

std::optional<int64_t> t_save_schedule::due() const
{
    if (!last_ || !first_)
        return std::nullopt;
    return std::min(*last_ + save_pause_ms, *first_ + save_bound_ms);
}

void t_save_schedule::saved()
{
    first_.reset();
    last_.reset();
    entries_ = 0;
    deletions_ = 0;
}

void t_save_schedule::failed()
{
    // The bound counts again from the next change: a failure has just been
    // met, and retrying on a timer alone would only repeat it.
    first_.reset();
    last_.reset();
}

}  // namespace session
