/*
 * Merges the repeating messages with their items in the item folder, three-way against a state
 * that holds, by UID, the item's file name, the digest of its bytes and the series' agreed text.
 * series_out writes what changed here into items whose digest still matches and leaves the others
 * to plan_series_in, which reads what vdirsyncer brought and returns the changes and the next
 * state without writing. The changes are to be saved before commit_series_in writes that state.
 * What waits to be sent is kept in the messages' state, which series_out updates too.
 */
#include "sync/series_sync.h"

#include <algorithm>
#include <sstream>

#include "calendar/block_time.h"
#include "ical/ical_import.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "series/series_edit.h"
#include "series/series_expand.h"
#include "series/series_file.h"
#include "series/series_import.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "sync/item_folder.h"
#include "sync/sync_summary.h"

namespace caldav_sync {

namespace {

// Compared as a whole line on reading, so a state in any other form is refused rather than
// misread.
constexpr const char* form_line = "quillmere series sync 1";

// Hex keeps tabs and line breaks inside a UID, file name or series text from breaking the state's
// lines: "a", a tab and "b" become 610962.
std::string hex_of(const std::string& bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Gives nothing for an odd length or a character outside 0-9 and a-f, capitals included, as hex_of
// writes none. Empty hex gives an empty string, not a failure.
std::optional<std::string> bytes_of_hex(const std::string& hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// Empty fields are kept: a line with three tabs gives four fields even when the last holds
// nothing, which the count in parse_series_state relies on.
std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> out(1);
    for (const char c : line) {
        if (c == '\t')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// The series as its file text at a fixed stamp: equal texts, equal series.
std::string canonical(const series::t_series& s)
{
    series::t_series_book book;
    book.series.push_back(s);
    return series::series_file_text(book, platform::encode_date(2000, 1, 1));
}

// Anything but exactly one readable series gives nothing, and no error: callers then go on as
// having no agreed series.
std::optional<series::t_series> series_of_text(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    try {
        series::t_series_book book = series::read_series_text(text);
        if (book.series.size() == 1)
            return std::move(book.series.front());
    } catch (const platform::t_error&) {
    }
    return std::nullopt;
}

std::string named(const series::t_series& s) { return "the repeating message \"" + s.text + "\""; }

// An agreed text that cannot be read counts as having occurrences to come, so series_out takes the
// series' absence from the book as a deletion.
bool has_occurrence_to_come(const std::string& agreed, platform::t_date_time now)
{
    const std::optional<series::t_series> s = series_of_text(agreed);
    return !s || !series::next_occurrences(*s, now, 1).empty();
}

// The three-way choice for one value. With A agreed, local B and server A give B; local A and
// server C give C; B on both sides gives B; B here and C there give C and set conflict. The flag
// is set but not cleared here, so several calls can share one.
template <typename T>
const T& pick(const T& agreed, const T& local, const T& server, bool& conflict)
{
    if (local == agreed)
        return server;
    if (server == agreed || server == local)
        return local;
    conflict = true;
    return server;
}

// The items neither merge knows yet that may hold a recurring event.
bool unknown_recurring(const std::string& href, const std::string& bytes, const t_sync_state& messages,
                       const std::set<std::string>& series_items)
{
    // The search for RRULE is a cheap first look that spares parsing the other items. It may also
    // match in a plain text; series_of_item decides later.
    return !messages.items.contains(href) && !series_items.contains(href) && bytes.find("RRULE") != std::string::npos;
}

void write_series_state(const t_sync_paths& paths, const t_series_sync_state& state)
{
    platform::write_file_atomically(series_state_path(paths), series_state_text(state));
}

}  // namespace

// The file names the series merge holds, so that an item belongs to one merge and not to both.
std::set<std::string> t_series_sync_state::items() const
{
    std::set<std::string> out;
    for (const auto& [uid, item] : series)
        out.insert(item.href);
    return out;
}

std::string series_state_text(const t_series_sync_state& state)
{
    std::string out = std::string(form_line) + "\n";
    for (const auto& [uid, item] : state.series)
        out += hex_of(uid) + "\t" + hex_of(item.href) + "\t" + item.digest + "\t" + hex_of(item.agreed) + "\n";
    return out;
}

// One bad line fails the whole state. If it were skipped, its series would look new to series_out
// and unknown to plan_series_in, and the agreed text needed for merging would be gone.
t_series_sync_state parse_series_state(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != form_line)
        throw platform::t_error("the sync's series state is damaged (its first line)");
    t_series_sync_state state;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields_of(line);
        const auto uid = f.size() == 4 ? bytes_of_hex(f[0]) : std::nullopt;
        const auto href = f.size() == 4 ? bytes_of_hex(f[1]) : std::nullopt;
        const auto agreed = f.size() == 4 ? bytes_of_hex(f[3]) : std::nullopt;
        if (!uid || !href || !agreed)
            throw platform::t_error("the sync's series state is damaged (a line)");
        state.series[*uid] = {*href, f[2], *agreed};
    }
    return state;
}

t_series_sync_state read_series_state(const t_sync_paths& paths)
{
    const std::optional<std::string> text = platform::read_file_if_exists(series_state_path(paths));
    // No file yet means an empty state, in which each series counts as new.
    return text ? parse_series_state(*text) : t_series_sync_state{};
}

// Gives a series just when the item as a whole can be held as one; an item that cannot be read, or
// has no or several recurring events, gives nothing.
std::optional<series::t_series> series_of_item(const std::string& bytes, platform::t_date_time now)
{
    ical::t_import_options options;
    options.now = now;
    options.describe_recurring = true;
    ical::t_ical_reading reading;
    try {
        reading = ical::read_ical(bytes, options);
    } catch (const platform::t_error&) {
        return std::nullopt;
    }
    if (reading.recurring.size() != 1)
        return std::nullopt;
    series::t_series_import made = series::series_of_import(reading, series::t_series_book{}, now);
    // An occurrence moved to another block, or another event beside the
    // series, would be lost to a series: such an item stays copies.
    if (made.added.size() != 1 || std::find(made.taken.begin(), made.taken.end(), false) != made.taken.end())
        return std::nullopt;
    return std::move(made.added.front());
}

// Unlike canonical, this stamps the text with now, so the same series may give other bytes at
// another sync. Hence the state keeps both a digest, to tell whether the item was touched, and the
// canonical text, to tell whether the series changed.
std::string item_of_series(const series::t_series& s, platform::t_date_time now)
{
    series::t_series_book book;
    book.series.push_back(s);
    return series::series_file_text(book, now);
}

series::t_series merged_series(const series::t_series& agreed, const series::t_series& local,
                               const series::t_series& server, std::vector<std::string>& conflicts)
{
    // Starting from the server's series means that whatever is not merged below stays as the
    // server has it.
    series::t_series out = server;
    bool conflict = false;
    // The first occurrence and the rule are chosen as one value, so that the result cannot pair
    // one side's start with the other side's rule.
    const auto when = std::make_pair(agreed.first, agreed.rule);
    // A copy: pick gives back one of the pairs made for the call.
    const auto rule =
        pick(when, std::make_pair(local.first, local.rule), std::make_pair(server.first, server.rule), conflict);
    out.first = rule.first;
    out.rule = rule.second;
    out.text = pick(agreed.text, local.text, server.text, conflict);
    if (conflict)
        conflicts.push_back(named(server) + ": its rule or text was changed on both sides; the server's is kept");
    // The keys of all three, agreed included: an occurrence that one side put back to the series'
    // text is named by the agreed series and perhaps no longer by that side.
    std::set<calendar::t_block_key, series::t_key_less> keys;
    for (const series::t_series* s : {&agreed, &local, &server}) {
        for (const auto& [key, text] : s->own_texts)
            keys.insert(key);
        keys.insert(s->left_out.begin(), s->left_out.end());
    }
    // These came with the copy of the server's series and are rebuilt key by key below.
    out.own_texts.clear();
    out.left_out.clear();
    for (const calendar::t_block_key& key : keys) {
        // An occurrence as a side has it: its own text, "" left out, nothing as the series'.
        const auto state_of = [&](const series::t_series& s) -> std::optional<std::string> {
            if (s.is_left_out(key))
                return std::string();
            const auto found = s.own_texts.find(key);
            return found == s.own_texts.end() ? std::nullopt : std::optional(found->second);
        };
        bool both = false;
        // If agreed and server have the text "x" and the local side has none of its own, the
        // result is nothing: the key enters neither list and the occurrence shows the series' text
        // again. An empty result means left out, which is why it is tested apart from nothing.
        const std::optional<std::string> taken = pick(state_of(agreed), state_of(local), state_of(server), both);
        if (both)
            conflicts.push_back(named(server) + ", " + calendar::block_in_words(key) +
                                ": this occurrence was changed on both sides; the server's is kept");
        if (taken && taken->empty())
            out.left_out.push_back(key);
        else if (taken)
            out.own_texts[key] = *taken;
    }
    return out;
}

t_summary series_out(const t_sync_paths& paths, const series::t_series_book& book, platform::t_date_time now)
{
    t_summary summary;
    t_series_sync_state state = read_series_state(paths);
    // What waits to be sent is counted with the messages' items: the
    // summary's and --status' counts, and a folder emptied by this machine.
    t_sync_state messages = read_state(paths);
    // Kept to see at the end whether the messages' state needs writing at all.
    const t_unsent unsent_before = messages.unsent;
    const t_item_listing listing = list_items(paths.items());
    const std::set<std::string> known = state.items();
    for (const series::t_series& s : book.series) {
        const std::string text = canonical(s);
        const auto found = state.series.find(s.uid);
        if (found == state.series.end()) {
            const std::string href = item_file_name(s.uid);
            // The series may be there under the name this program would give it, or under a name
            // of the server's choosing; the second is found by its UID in an item that neither
            // merge knows.
            bool on_server = listing.bytes.contains(href);
            for (const auto& [other, bytes] : listing.bytes)
                on_server = on_server || (unknown_recurring(other, bytes, messages, known) &&
                                          bytes.find(s.uid) != std::string::npos);
            if (on_server)
                continue;  // the server holds it already: the merge in pairs them
            const std::string bytes = item_of_series(s, now);
            // The item is written before the state. After a kill in between, the next run finds
            // the file name taken and does not write the series a second time.
            write_item(paths.items(), href, bytes);
            messages.unsent.add(href);
            state.series[s.uid] = {href, digest_of(bytes), text};
            summary.notes.push_back(named(s) + ": sent as one recurring event");
            continue;
        }
        t_series_item& item = found->second;
        const auto bytes = listing.bytes.find(item.href);
        // Writing over an item whose digest differs would lose the server's change, so
        // plan_series_in has to merge it first. A missing item is left to it as well, since that
        // may be a deletion on the server.
        if (bytes == listing.bytes.end() || digest_of(bytes->second) != item.digest || item.agreed == text)
            continue;  // nothing new, or the server's change waits for the merge in
        const std::string changed = item_of_series(s, now);
        write_item(paths.items(), item.href, changed);
        messages.unsent.change(item.href);
        // Digest and agreed text move together with the item just written: from here on another
        // digest means that something else changed the item, and an equal text that there is
        // nothing more to send.
        item.digest = digest_of(changed);
        item.agreed = text;
        summary.notes.push_back(named(s) + ": its change was sent");
    }
    for (auto it = state.series.begin(); it != state.series.end();) {
        const auto bytes = listing.bytes.find(it->second.href);
        const bool gone_here = book.find(it->first) == nullptr;
        // A series deleted here whose item was changed meanwhile keeps its state, so that
        // plan_series_in can see both and keep the server's. If the item is gone too, just the
        // state's entry is dropped.
        if (!gone_here || (bytes != listing.bytes.end() && digest_of(bytes->second) != it->second.digest)) {
            ++it;
            continue;
        }
        // A series whose last occurrence expired left the book, not the calendar.
        if (bytes != listing.bytes.end() && has_occurrence_to_come(it->second.agreed, now)) {
            remove_item(paths.items(), it->second.href);
            messages.unsent.remove(it->second.href);
            const std::optional<series::t_series> s = series_of_text(it->second.agreed);
            summary.notes.push_back((s ? named(*s) : std::string("a repeating message")) + ": deleted on the server");
        }
        it = state.series.erase(it);
    }
    write_series_state(paths, state);
    // The messages' state is written back as it was read above, but for unsent, so nothing else
    // may write that file while series_out runs.
    if (messages.unsent.added != unsent_before.added || messages.unsent.changed != unsent_before.changed ||
        messages.unsent.removed != unsent_before.removed)
        platform::write_file_atomically(paths.state(), state_text(messages));
    return summary;
}

t_series_plan plan_series_in(const t_sync_paths& paths, const series::t_series_book& book, platform::t_date_time now)
{
    t_series_plan plan;
    const t_series_sync_state old = read_series_state(paths);
    const t_sync_state messages = read_state(paths);
    const t_item_listing listing = list_items(paths.items());
    // The plan starts from the old state, so a series with nothing new keeps its entry. The loop
    // below runs over old, which lets it erase from plan.state on the way.
    plan.state = old;
    const std::set<std::string> known = old.items();
    // The server's recurring events new to both merges that a series gives whole, by UID.
    std::map<std::string, std::pair<std::string, series::t_series>> arrived;
    for (const auto& [href, bytes] : listing.bytes)
        if (unknown_recurring(href, bytes, messages, known))
            if (std::optional<series::t_series> s = series_of_item(bytes, now); s && !arrived.contains(s->uid)) {
                const std::string uid = s->uid;
                arrived.emplace(uid, std::make_pair(href, std::move(*s)));
            }
    t_summary& summary = plan.summary;
    for (const auto& [uid, item] : old.series) {
        t_series_item now_item = item;
        auto bytes = listing.bytes.find(item.href);
        if (bytes == listing.bytes.end()) {
            // vdirsyncer may have brought the event back under the server's own name.
            if (const auto moved = arrived.find(uid); moved != arrived.end()) {
                now_item.href = moved->second.first;
                // Without a digest the comparison below takes the item as changed, so its content
                // is read and merged under the new name.
                now_item.digest.clear();
                bytes = listing.bytes.find(now_item.href);
                // Taken out of arrived, or the last loop would receive the same series again as a
                // new one.
                arrived.erase(moved);
            }
        }
        const series::t_series* local = book.find(uid);
        if (bytes == listing.bytes.end()) {
            // With its entry gone, a series that was changed here is new to the next series_out
            // and is sent again. One that is still as agreed is removed from the book, and one
            // already gone from it needs nothing more.
            plan.state.series.erase(uid);
            if (local != nullptr && canonical(*local) == item.agreed) {
                plan.changes.push_back({std::nullopt, uid, local->text});
                summary.notes.push_back(named(*local) + ": deleted on the server, so deleted here");
                ++summary.received_deleted;
            } else if (local != nullptr) {
                summary.conflicts.push_back(named(*local) + ": changed here and deleted on the server; it stays and is sent again");
            }
            continue;
        }
        // The item is as the last sync left it. A change made here alone is the business of
        // series_out.
        if (digest_of(bytes->second) == now_item.digest)
            continue;
        const std::optional<series::t_series> server = series_of_item(bytes->second, now);
        if (!server || server->uid != uid) {
            summary.notes.push_back((local ? named(*local) : std::string("a repeating message")) +
                                    ": the server's change is no repeating message this program holds; it is left as it was here");
            // The file name is updated but the old digest stays: series_out then sees a differing
            // digest and does not write over the server's event, and the next plan looks at it
            // again.
            plan.state.series[uid].href = now_item.href;
            continue;
        }
        const std::string server_text = canonical(*server);
        // The agreed text is the server's, not the merged one. If the text was changed here and
        // the rule on the server, the merged series has both and so differs from agreed, which
        // makes the next series_out send the local part.
        plan.state.series[uid] = {now_item.href, digest_of(bytes->second), server_text};
        // series_out left this one alone because its item had changed; the server's series goes
        // back into the book.
        if (local == nullptr) {
            plan.changes.push_back({*server, "", server->text});
            summary.conflicts.push_back(named(*server) + ": deleted here and changed on the server; the server's is kept");
            continue;
        }
        const std::optional<series::t_series> agreed = series_of_text(item.agreed);
        // Without a readable agreed series there is no base for a merge, so the local series stays
        // as it is.
        series::t_series merged = agreed ? merged_series(*agreed, *local, *server, summary.conflicts) : *local;
        // When the merge gives what is already here, as when both sides made the same change, the
        // state moves on but the book is not touched.
        if (canonical(merged) != canonical(*local)) {
            plan.changes.push_back({merged, "", merged.text});
            summary.notes.push_back(named(merged) + ": changed on the server");
            ++summary.received_changed;
        }
    }
    for (auto& [uid, arrival] : arrived) {
        auto& [href, s] = arrival;
        // The entry is made even when the book has the series already, which pairs the two by UID
        // and gives the next series_out a text to compare with.
        plan.state.series[uid] = {href, digest_of(listing.bytes.at(href)), canonical(s)};
        if (book.find(uid) != nullptr)
            continue;  // this folder's own series: what differs here is sent by the next merge out
        summary.notes.push_back(named(s) + ": a recurring event of the server, received as one repeating message");
        ++summary.received_new;
        plan.changes.push_back({s, "", s.text});
    }
    return plan;
}

// To be called after the plan's changes are saved. Were the state written first and the program
// killed before the save, the digests would match at the next sync and the server's changes would
// be passed over.
void commit_series_in(const t_sync_paths& paths, const t_series_plan& plan)
{
    write_series_state(paths, plan.state);
}

t_summary with_series(const t_summary& series_in, const t_summary& messages_in)
{
    t_summary s = combined(series_in, messages_in);
    s.received_new += series_in.received_new;
    s.received_changed += series_in.received_changed;
    s.received_deleted += series_in.received_deleted;
    return s;
}

bool same_series(const std::optional<series::t_series_book>& a, const std::optional<series::t_series_book>& b)
{
    // One stamp for both, so that the texts differ by their series alone. An absent book equals
    // another absent one, but not an empty book.
    const platform::t_date_time stamp = platform::encode_date(2000, 1, 1);
    if (!a || !b)
        return a.has_value() == b.has_value();
    return series::series_file_text(*a, stamp) == series::series_file_text(*b, stamp);
}

void apply_series_changes(series::t_series_book& book, const std::vector<t_series_change>& changes)
{
    for (const t_series_change& c : changes) {
        // A change without put is a removal by UID. Putting replaces the series of that UID or
        // adds it at the end, and removing one that is absent does nothing, so changes planned
        // again after a kill can be applied again.
        const std::string& uid = c.put ? c.put->uid : c.removed_uid;
        const auto found = std::find_if(book.series.begin(), book.series.end(),
                                        [&](const series::t_series& s) { return s.uid == uid; });
        if (!c.put) {
            if (found != book.series.end())
                book.series.erase(found);
        } else if (found != book.series.end()) {
            *found = *c.put;
        } else {
            book.series.push_back(*c.put);
        }
    }
}

void save_series_changes(series::t_series_store& store, const std::vector<t_series_change>& changes)
{
    if (changes.empty())
        return;
    // The log is made before the store changes, because the entry of a deleted series takes its
    // first occurrence from the book that still holds it. A series no longer there gets no entry.
    std::vector<series::t_series_store::t_log_entry> log;
    for (const t_series_change& c : changes) {
        if (c.put) {
            log.push_back({c.put->first, series::log_text(series::t_change::made, c.put->text,
                                                          series::rule_in_words(c.put->rule, c.put->first))});
        } else if (const series::t_series* s = store.book().find(c.removed_uid)) {
            log.push_back({s->first, series::log_text(series::t_change::deleted_every, "")});
        }
    }
    store.change([&](series::t_series_book& book) { apply_series_changes(book, changes); }, log);
}

}  // namespace caldav_sync
