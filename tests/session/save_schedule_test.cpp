// When the running program saves its messages.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "session/save_schedule.h"

namespace {

using session::save_bound_ms;
using session::save_pause_ms;

// The due time is the earlier of two moments: the last change plus the pause, and the first
// unsaved change plus the bound. In the last row the first change is at 0, so the bound alone
// gives the result.
TEST(save_schedule, a_pause_after_the_last_change_but_never_past_the_bound_of_the_first)
{
    const struct {
        const char* what;
        std::vector<int64_t> changes;
        int64_t due;
    } cases[] = {
        {"one entry", {1000}, 1000 + save_pause_ms},
        {"a burst saves once, after its last change", {0, 1000, 2000}, 2000 + save_pause_ms},
        {"steady typing is saved at the bound", {0, 4000, 8000, 12000, 16000, 20000, 24000, 28000}, save_bound_ms},
    };
    for (const auto& c : cases) {
        session::t_save_schedule schedule;
        EXPECT_FALSE(schedule.due()) << c.what;
        for (const int64_t t : c.changes)
            schedule.changed(t, false);
        EXPECT_EQ(schedule.due(), std::optional<int64_t>(c.due)) << c.what;
    }
}

// The flag tells a deletion from an entry, and the two are counted apart.
TEST(save_schedule, counts_entries_and_deletions_until_a_save_and_a_failure_waits_for_the_next_change)
{
    session::t_save_schedule schedule;
    schedule.changed(0, false);
    schedule.changed(10, true);
    schedule.changed(20, false);
    EXPECT_EQ(schedule.unsaved_entries(), 2);
    EXPECT_EQ(schedule.unsaved_deletions(), 1);

    // A failure takes away the due time but keeps the counts, so nothing is forgotten while no
    // save is planned.
    schedule.failed();
    EXPECT_FALSE(schedule.due()) << "no retry on a timer alone";
    EXPECT_TRUE(schedule.unsaved()) << "the changes are still not in the file";
    schedule.changed(40'000, false);
    EXPECT_EQ(schedule.due(), std::optional<int64_t>(40'000 + save_pause_ms)) << "the bound counts from here";
    // The two entries from before the failure and the new one.
    EXPECT_EQ(schedule.unsaved_entries(), 3);

    schedule.saved();
    EXPECT_FALSE(schedule.due());
    EXPECT_FALSE(schedule.unsaved());
}

}  // namespace
