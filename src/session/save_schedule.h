#pragma once
// When the message file is saved while the program runs: a short pause after
// the last change, so that a burst of entries costs one save, but never longer
// than a bound after the first change that is not saved yet, so that steady
// typing cannot put the save off for ever. The clock is the caller's (in
// milliseconds of a steady clock) so that the rule is tested without waiting.
#include <cstdint>
#include <optional>

namespace session {

inline constexpr int64_t save_pause_ms = 5'000;
inline constexpr int64_t save_bound_ms = 30'000;

class t_save_schedule {
public:
    // An entry (or, with deletion set, a deletion) at the moment now.
    void changed(int64_t now, bool deletion);
    // The moment the next save is due; nothing when none is.
    std::optional<int64_t> due() const;
    // The file now holds every change: nothing is due or unsaved.
    void saved();
    // A save failed: the changes stay unsaved, but no save is due until the
    // next change (or the close) tries again.
    void failed();

    bool unsaved() const { return entries_ + deletions_ > 0; }
    int unsaved_entries() const { return entries_; }
    int unsaved_deletions() const { return deletions_; }

private:
    std::optional<int64_t> first_;  // the first change not yet saved
    std::optional<int64_t> last_;   // the last change, while a save is due
    int entries_ = 0;
    int deletions_ = 0;
};

}  // namespace session
