/*
 * Moves message lines between the message file and the archive in both directions. On the way out,
 * the archive is read, lines its tail already holds are dropped and the rest are appended. On the
 * way back, the archive's bytes are split into records that rejoin the list and lines that stay,
 * and then both files are rewritten. The line helpers return views into the caller's bytes, so
 * those bytes must outlive them. Platform file errors end here as a false or 0 result.
 */
#include "messages/archive.h"

#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/error.h"
#include "platform/text_file.h"

namespace messages {

namespace {

// The archive's lines, each with its line end (CR, then LF if one follows).
std::vector<std::string_view> lines_of(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t next = bytes.find('\r', pos);
        // Without a further CR the last line runs to the end of the bytes; a lone LF ends no line.
        // "a\r\nb" gives "a\r\n" and "b".
        next = next == std::string_view::npos ? bytes.size() : next + 1;
        if (next < bytes.size() && bytes[next] == '\n')
            ++next;
        lines.push_back(bytes.substr(pos, next - pos));
        pos = next;
    }
    return lines;
}

// Lets a last line that lost its line end still match its complete twin.
std::string_view without_line_end(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

std::unique_ptr<t_list_itm> copy_of(const t_list_itm& r)
{
    return std::make_unique<t_list_itm>(r.mess, r.yr, r.mth, r.day, r.hr, r.qtr_hr);
}

using t_key_tuple = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t>;

t_key_tuple tuple_of(const t_block_key& k) { return {k.yr, k.mth, k.day, k.hr, k.qtr_hr}; }

}  // namespace

std::string lines_not_yet_archived(const std::string& archive_bytes, const std::string& expired)
{
    const std::vector<std::string_view> archived = lines_of(archive_bytes);
    std::set<std::string_view> recent;
    // With 1200 lines the search starts at index 200; the test keeps the unsigned subtraction from
    // wrapping for a shorter archive.
    const size_t first = archived.size() > archive_recent_lines ? archived.size() - archive_recent_lines : 0;
    for (size_t i = first; i < archived.size(); ++i)
        recent.insert(without_line_end(archived[i]));
    std::string out;
    // Only archive lines are in the set, so two equal lines within expired are both appended.
    for (const std::string_view line : lines_of(expired))
        if (!recent.count(without_line_end(line)))
            out.append(line);
    return out;
}

bool archive_expired(const std::string& archive_path, const std::string& expired, platform::t_mode_cap cap)
{
    try {
        const std::string archived = platform::read_file_if_exists(archive_path).value_or(std::string());
        const std::string new_lines = lines_not_yet_archived(archived, expired);
        if (!new_lines.empty())
            platform::append_to_file(archive_path, new_lines, cap);
        return true;
    } catch (const platform::t_error&) {
        return false;
    }
}

t_archive_return take_back_from_archive(const std::string& archive_bytes, const t_mess_list& mess_list,
                                        int32_t expiry_days, platform::t_date_time now)
{
    t_archive_return result;
    std::map<t_key_tuple, std::vector<std::unique_ptr<t_list_itm>>> returning;
    // The records present, made at the first returning one.
    std::set<std::pair<t_key_tuple, std::string_view>> present;
    bool indexed = false;
    for (const std::string_view line : lines_of(archive_bytes)) {
        // Each line is read on its own, because the reader stops at its first error and one
        // damaged line would hold back all those after it.
        t_read_result r = read_message_text(line, expiry_days, now);
        // A line still expired gives a count of 0 and stays, as does one that yields several
        // records or leaves bytes unread.
        if (r.error || r.mess_list.count() != 1 || !r.unread.bytes.empty()) {
            result.archive_bytes.append(line);
            continue;
        }
        // Counted before the duplicate check, so a line that adds no record still causes the
        // archive to be rewritten.
        ++result.returned;
        if (!indexed) {
            for (int i = 0; i < mess_list.count(); ++i)
                present.emplace(tuple_of(mess_list[i].key()), mess_list[i].mess);
            indexed = true;
        }
        std::unique_ptr<t_list_itm> record = copy_of(r.mess_list[0]);
        const t_key_tuple key = tuple_of(record->key());
        // The set keeps a view of the record's text. It stays valid because only the owning
        // pointer moves afterwards, not the record.
        if (!present.emplace(key, record->mess).second)
            continue;  // held already: its line leaves, no second copy comes
        returning[key].push_back(std::move(record));
    }
    for (int i = 0; i < mess_list.count(); ++i) {
        const auto found = returning.find(tuple_of(mess_list[i].key()));
        if (found != returning.end()) {
            for (auto& record : found->second)
                result.mess_list.add(std::move(record));
            // Erased so that the group goes in only before the key's first record: A1, B, A2 with
            // A0 returning becomes A0, A1, B, A2, and A2 stays newest.
            returning.erase(found);
        }
        result.mess_list.add(copy_of(mess_list[i]));
    }
    // Keys the list did not hold follow in ascending key order.
    for (auto& [key, records] : returning)
        for (auto& record : records)
            result.mess_list.add(std::move(record));
    return result;
}

int restore_from_archive(const std::string& archive_path, const std::string& message_path, int32_t expiry_days,
                         platform::t_date_time now, t_mess_list& mess_list, const t_unread_part& unread)
{
    try {
        const auto archived = platform::read_file_if_exists(archive_path);
        if (!archived)
            return 0;
        t_archive_return back = take_back_from_archive(*archived, mess_list, expiry_days, now);
        if (back.returned == 0)
            return 0;
        const platform::t_mode_cap cap = platform::permission_bits(message_path);
        // The message file holds them before the archive lets them go: a
        // stop in between leaves a copy in both, never in neither.
        platform::write_file_atomically(message_path,
                                        message_file_text(back.mess_list, unread.expired + kept_part_text(unread)));
        // Replaced only after the write succeeded; an error before this leaves the caller's list
        // untouched.
        mess_list = std::move(back.mess_list);
        try {
            platform::write_file_atomically(archive_path, back.archive_bytes, cap);
        } catch (const platform::t_error&) {
            // The list already has the records, but no line has left the archive.
            return 0;
        }
        return back.returned;
    } catch (const platform::t_error&) {
        return 0;
    }
}

}  // namespace messages
