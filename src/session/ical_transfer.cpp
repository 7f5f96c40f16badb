/*
 * Carries messages between a block message list and iCalendar files, and words what happened for
 * the user. On the way in, read_ical_path takes bytes from read_ical_file to ical::read_ical, and
 * import_summary and added_lines turn the reading and the plan made from it into text. On the way
 * out, refuse_own_file judges the destination and write_export replaces it; write_export does not
 * repeat that check, so it has to come first. Nothing is kept between calls, and a
 * platform::t_error leaves the file functions with the path in its text.
 */
#include "session/ical_transfer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "calendar/block_time.h"
#include "ical/ical_export.h"
#include "ical/text_forms.h"
#include "messages/block_messages.h"
#include "navigation/find_order.h"
#include "platform/error.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

namespace session {

namespace {

// The programs of the program folder, which an export must not replace.
constexpr const char* program_names[] = {"quillmere", "quillmere-messages"};

// The file a path finally names, its links followed (a dangling link names its target).
std::filesystem::path final_target(const std::string& path)
{
    // Made absolute first, so that a bare name such as "a.ics" has a parent folder to compare and
    // to resolve relative links against.
    std::filesystem::path p = std::filesystem::absolute(path);
    std::error_code error;
    // The cap of 40 ends a ring of links (a to b to a), which would otherwise be followed for
    // ever.
    for (int links = 0; links < 40 && std::filesystem::is_symlink(p, error); ++links) {
        const std::filesystem::path target = std::filesystem::read_symlink(p, error);
        if (error)
            break;
        // A relative target counts from the folder that holds the link: /u/out.ics linked to
        // ../x/cal.ics becomes /u/../x/cal.ics, and the ".." goes when the folder is resolved
        // below.
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    // Only the folder is resolved, so the file itself need not exist yet. If resolving fails, the
    // folder is used as it was spelled.
    const std::filesystem::path folder = std::filesystem::weakly_canonical(p.parent_path(), error);
    return (error ? p.parent_path() : folder) / p.filename();
}

bool same_folder(const std::filesystem::path& a, const std::string& b)
{
    // Compares the folders on disk, not their spelling, so a trailing "/" or a linked folder still
    // matches. A folder that cannot be looked up counts as different.
    std::error_code error;
    return !b.empty() && std::filesystem::equivalent(a, b, error);
}

}  // namespace

std::string read_ical_file(const std::string& path)
{
    std::error_code error;
    // A pipe or a device could go on without end: only a file of known size is read.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        throw platform::t_error(path + ": not a regular file");
    // For a missing file this sets error and the size test is passed over; the read below then
    // meets the failure.
    const auto size = std::filesystem::file_size(path, error);
    if (!error && size > static_cast<std::uintmax_t>(ical::max_ical_file_bytes))
        throw platform::t_error(path + ": " + std::to_string(size / (1024 * 1024)) +
                                " MB is more than an iCalendar file this reads (" +
                                std::to_string(ical::max_ical_file_bytes / (1024 * 1024)) + " MB at most)");
    try {
        std::string bytes = platform::read_whole_file(path);
        // Tested again on what was really read, since the file may have grown after its size was
        // taken. The text carries no path because the catch below puts it in front.
        if (bytes.size() > static_cast<size_t>(ical::max_ical_file_bytes))
            throw platform::t_error("more than an iCalendar file this reads");
        return bytes;
    } catch (const platform::t_error& e) {
        throw platform::t_error(path + ": " + e.what());
    }
}

ical::t_ical_reading read_ical_path(const std::string& path, const ical::t_import_options& options)
{
    try {
        return ical::read_ical(read_ical_file(path), options);
    } catch (const platform::t_error& e) {
        // An error from read_ical_file already begins with the path and one from ical::read_ical
        // may not; the test keeps the path from standing there twice.
        const std::string text = e.what();
        throw platform::t_error(text.rfind(path, 0) == 0 ? text : path + ": " + text);
    }
}

void refuse_own_file(const std::string& folder, const std::string& path)
{
    // Judged by the file the path ends at, so a link called cal.ics that leads to one of the
    // program's files is refused too.
    const std::filesystem::path target = final_target(path);
    std::string name = target.filename().string();
    // The names compared with are in lower case, so any capitals in the target still match. The
    // lambda takes unsigned char because std::tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool programs = std::find(std::begin(program_names), std::end(program_names), name) != std::end(program_names);
    // True for names that start with the nine characters "quillmer.": "quillmer.ics" matches,
    // "quillmere.ics" does not, its ninth character being "e".
    const bool own_name = name.rfind("quillmer.", 0) == 0;
    // Name and folder must both match, so the same name in some other folder can be exported to.
    // The name is tested first, which spares the folder lookup for ordinary names.
    for (const std::string& f : {folder, platform::program_folder()})
        if ((own_name || programs) && same_folder(target.parent_path(), f))
            throw platform::t_error(path + ": is the program's own " + target.filename().string() +
                                    ", not a file to export to");
}

std::string messages_count(size_t n) { return std::to_string(n) + (n == 1 ? " message" : " messages"); }

std::string import_summary(const ical::t_import_plan& plan, const ical::t_ical_reading& reading, bool dry_run)
{
    std::ostringstream out;
    out << (dry_run ? "Would add " : "Added ") << messages_count(plan.added.size())
        << (dry_run ? " (dry run: nothing was written).\n" : ".\n");
    // The note on texts left out goes in brackets on the line about joins or, when there are no
    // joins, on a line of its own.
    if (plan.joins > 0) {
        out << "  " << plan.joins << " of them join the texts of several events on one block";
        if (plan.texts_beyond_join_limit > 0)
            out << " (" << plan.texts_beyond_join_limit << " texts beyond " << ical::max_texts_per_join
                << " a block left out)";
        out << ".\n";
    } else if (plan.texts_beyond_join_limit > 0) {
        out << "  " << plan.texts_beyond_join_limit << " texts beyond " << ical::max_texts_per_join
            << " a block left out.\n";
    }
    if (plan.on_blocks_with_message > 0)
        out << "  " << plan.on_blocks_with_message
            << " of them on blocks that already had a message: the imported text now shows there.\n";
    out << "Already present: " << plan.already_present << ".\n";
    out << "Skipped: " << reading.skipped_total();
    // Opens the bracket before the first reason that has a count and turns into a comma after it,
    // as in "Skipped: 5 (3 ..., 2 ...)."
    const char* separator = " (";
    for (size_t r = 0; r < ical::skip_reason_count; ++r) {
        const long long n = reading.skipped[r];
        if (n == 0)
            continue;
        // Only the over_limit count can be a lower bound; it then reads "at least 3" in place of
        // "3".
        const bool lower_bound = static_cast<ical::t_skip_reason>(r) == ical::t_skip_reason::over_limit &&
                                 reading.over_limit_is_lower_bound;
        out << separator << (lower_bound ? "at least " : "") << n << " "
            << ical::skip_reason_text(static_cast<ical::t_skip_reason>(r));
        separator = ", ";
    }
    // The bracket is closed by the total but opened by the single counts, so skipped_total() has
    // to be above zero exactly when one of them is.
    out << (reading.skipped_total() > 0 ? ").\n" : ".\n");
    if (reading.in_local_time > 0)
        out << "Read in local time: " << reading.in_local_time << " (a TZID that names no time zone).\n";
    if (reading.events_not_read > 0)
        out << "Stopped at " << ical::max_import_messages << " messages, the most one import adds: "
            << reading.events_not_read << (reading.events_not_read == 1 ? " event was" : " events were")
            << " not read.\n";
    return out.str();
}

std::vector<std::string> added_lines(const ical::t_import_plan& plan)
{
    // Pointers are sorted, not the candidates, because plan is const; they point into plan.added
    // and do not outlive this call.
    std::vector<const ical::t_import_candidate*> added;
    for (const ical::t_import_candidate& c : plan.added)
        added.push_back(&c);
    // By the start of the block, a coarser block before the finer ones that start with it.
    std::stable_sort(added.begin(), added.end(), [](const auto* a, const auto* b) {
        return navigation::find_order_key(a->key) < navigation::find_order_key(b->key);
    });
    std::vector<std::string> lines;
    for (const ical::t_import_candidate* c : added) {
        lines.push_back(calendar::block_in_words_padded(c->key) + "  " + ical::utf8_or_latin1(c->text));
    }
    return lines;
}

std::string export_summary(size_t messages, size_t series, const std::string& path)
{
    std::string out = "Exported " + messages_count(messages);
    if (series > 0)
        out += " and " + std::to_string(series) + (series == 1 ? " repeating message" : " repeating messages");
    return out + " to " + path + ".";
}

size_t write_export(const std::string& path, const messages::t_mess_list& list, platform::t_date_time now,
                    std::vector<ical::t_component_ptr> series_events)
{
    try {
        // The whole text is built before the write begins, so a failure while building it leaves
        // the file at path as it was.
        platform::write_file_atomically(path, ical::block_messages_ical_text(list, now, std::move(series_events)));
    } catch (const platform::t_error& e) {
        throw platform::t_error(path + ": " + e.what());
    }
    // Counts the flags that are set, which can be fewer than the list's entries. The series are
    // not in this number; export_summary takes theirs separately.
    const std::vector<bool> current = messages::block_message_flags(list);
    return static_cast<size_t>(std::count(current.begin(), current.end(), true));
}

}  // namespace session
