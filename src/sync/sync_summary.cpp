/*
 * Joins the summaries of a sync's two merges and puts the result into words. combined starts from
 * the merge in, takes the sent counts from the merge out, and adds up what both skipped.
 * summary_text prints fixed lines for the counts and further lines only for conflicts, notes and
 * skipped names. Names pass through a filter and a limit, so that each reason stays on one short
 * line.
 */
#include "sync/sync_summary.h"

#include <sstream>

namespace caldav_sync {

namespace {

// A line is enough to find them: the rest are counted.
constexpr size_t most_names_told = 10;

// The names as they are, but for bytes that would break the line.
std::string name_in_words(const std::string& name)
{
    // Bytes from 0x80 up pass unchanged, so UTF-8 letters stay whole; a tab or line break becomes
    // "?".
    std::string out;
    for (const unsigned char c : name)
        out += c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c);
    return out;
}

std::string names_in_words(const std::vector<std::string>& names)
{
    std::string out;
    // With 12 names, the first ten are listed and " and 2 more" follows.
    for (size_t i = 0; i < names.size() && i < most_names_told; ++i)
        out += (i > 0 ? ", " : "") + name_in_words(names[i]);
    if (names.size() > most_names_told)
        out += " and " + std::to_string(names.size() - most_names_told) + " more";
    return out;
}

}  // namespace

t_summary combined(const t_summary& out, const t_summary& in)
{
    // The received counts come with this copy; the sent counts are replaced, not added.
    t_summary s = in;
    s.sent_new = out.sent_new;
    s.sent_changed = out.sent_changed;
    s.sent_deleted = out.sent_deleted;
    // Inserted at the front, so that the notes of the merge out, and its conflicts below, are told
    // first.
    s.notes.insert(s.notes.begin(), out.notes.begin(), out.notes.end());
    s.conflicts.insert(s.conflicts.begin(), out.conflicts.begin(), out.conflicts.end());
    // A reason found on both sides is summed: 2 out and 1 in make 3. A reason new to the map
    // starts from 0.
    for (const auto& [reason, n] : out.skipped)
        s.skipped[reason] += n;
    for (const auto& [reason, names] : out.skipped_items)
        s.skipped_items[reason].insert(s.skipped_items[reason].end(), names.begin(), names.end());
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
    // The first reason opens the bracket and the later ones follow a comma: 2 of one and 1 of
    // another give "Skipped: 3 (2 ..., 1 ...)."
    const char* separator = " (";
    for (const auto& [reason, n] : s.skipped) {
        out << separator << n << " " << reason;
        separator = ", ";
    }
    out << (skipped > 0 ? ").\n" : ".\n");
    for (const auto& [reason, names] : s.skipped_items)
        if (!names.empty())
            out << "  " << reason << ": " << names_in_words(names) << "\n";
    return out.str();
}

}  // namespace caldav_sync
