#include "sync/sync_summary.h"

#include <sstream>

namespace caldav_sync {

t_summary combined(const t_summary& out, const t_summary& in)
{
    // The counts of what was sent are the merge in's: what vdirsyncer carried.
    t_summary s = in;
    s.notes.insert(s.notes.begin(), out.notes.begin(), out.notes.end());
    s.conflicts.insert(s.conflicts.begin(), out.conflicts.begin(), out.conflicts.end());
    for (const auto& [reason, n] : out.skipped)
        s.skipped[reason] += n;
    return s;
}

std::string summary_text(const t_summary& s)
{
    std::ostringstream out;
    out << "Sent: " << s.sent_new << " new, " << s.sent_changed << " changed, " << s.sent_deleted << " deleted.\n"
        << "Received: " << s.received_new << " new, " << s.received_changed << " changed, " << s.received_deleted
        << " deleted.\n"
        << "Conflicts: " << s.conflicts.size() << ".\n";
    for (const std::string& c : s.conflicts)
        out << "  " << c << "\n";
    for (const std::string& n : s.notes)
        out << "Note: " << n << "\n";
    long long skipped = 0;
    for (const auto& [reason, n] : s.skipped)
        skipped += n;
    out << "Skipped: " << skipped;
    const char* separator = " (";
    for (const auto& [reason, n] : s.skipped) {
        out << separator << n << " " << reason;
        separator = ", ";
    }
    out << (skipped > 0 ? ").\n" : ".\n");
    return out.str();
}

}  // namespace caldav_sync
