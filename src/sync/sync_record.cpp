/*
 * Keeps a short text record of the last sync and counts the changes that still wait to be sent.
 * The record has four lines: the last run, the last success, "ok" or "failed", and one line of
 * result. note_sync reads the old record before it writes the new one, because a failed run
 * carries the old success on. waiting_to_send does not use the record: it compares the message
 * list with the merge's state.
 */
#include "sync/sync_record.h"

#include <cstdio>
#include <sstream>

#include "calendar/block_time.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace caldav_sync {

namespace {

constexpr const char* record_name = "last";

std::string record_path(const t_sync_paths& paths) { return paths.sync_folder() + record_name; }

std::string moment_text(const std::optional<platform::t_date_time>& moment)
{
    if (!moment)
        return "-";
    char text[40];
    std::snprintf(text, sizeof text, "%.9f", *moment);
    return text;
}

std::optional<platform::t_date_time> moment_of(const std::string& text)
{
    // The "-" of an absent moment makes stod throw, as does a number out of range; both exceptions
    // are logic_errors and read as no moment. Text after the number, as in "12x", is caught by the
    // count of characters used.
    try {
        size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::logic_error&) {
    }
    return std::nullopt;
}

bool not_begun(const t_block_key& key, platform::t_date_time now)
{
    try {
        return calendar::block_start_time(key) > now;
    } catch (const platform::t_error&) {
        // A block whose start cannot be computed counts as begun, so the loops of waiting_to_send
        // pass it over.
        return false;
    }
}

}  // namespace

t_sync_record read_sync_record(const t_sync_paths& paths)
{
    t_sync_record r;
    std::optional<std::string> text;
    try {
        text = platform::read_file_if_exists(record_path(paths));
    } catch (const platform::t_error&) {
        return r;
    }
    if (!text)
        return r;
    std::istringstream in(*text);
    std::string run, success, ok;
    // The first three lines must be there; a missing fourth only leaves the result empty.
    if (!std::getline(in, run) || !std::getline(in, success) || !std::getline(in, ok))
        return r;
    r.last_run = moment_of(run);
    r.last_success = moment_of(success);
    r.ok = ok == "ok";
    std::getline(in, r.result);
    return r;
}

void note_sync(const t_sync_paths& paths, platform::t_date_time now, bool ok, const std::string& result)
{
    const t_sync_record before = read_sync_record(paths);
    // The reader takes a single line for the result, so the text is cut at its first line break;
    // without one, find gives npos and the whole text stays.
    std::string line = result.substr(0, result.find('\n'));
    const std::string text = moment_text(now) + "\n" + moment_text(ok ? std::optional(now) : before.last_success) +
                             "\n" + (ok ? "ok" : "failed") + "\n" + line + "\n";
    platform::write_file_atomically(record_path(paths), text);
}

t_waiting waiting_to_send(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now)
{
    const t_sync_state state = read_state(paths);
    t_waiting w;
    w.added = static_cast<long long>(state.unsent.added.size());
    w.changed = static_cast<long long>(state.unsent.changed.size());
    w.removed = static_cast<long long>(state.unsent.removed.size());
    const auto local = messages_by_block(list);
    for (const auto& [key, text] : local) {
        if (!not_begun(key, now))
            continue;
        const auto found = state.blocks.find(key);
        if (found == state.blocks.end()) {
            ++w.added;
            continue;
        }
        // A text already written to the item goes before the agreed one: with agreed A and sent B,
        // a local B is no change here, while a local C is one.
        const std::optional<std::string>& held = found->second.sent ? found->second.sent : found->second.agreed;
        if (!found->second.expired && held != text)
            ++w.changed;
    }
    // A block known to the state but gone from the list is a removal, unless it has expired or
    // begun.
    for (const auto& [key, block] : state.blocks)
        if (!block.expired && not_begun(key, now) && !local.contains(key))
            ++w.removed;
    return w;
}

}  // namespace caldav_sync
