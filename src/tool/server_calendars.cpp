/*
 * Keeps the account's other calendars in step with the server in three places: the entries of the
 * calendar configuration, the folders of their copies and the read-only pairs of vdirsyncer's
 * configuration. A setup updates them in that order and then runs the first fetch; each later
 * fetch goes through bring_server_calendars, which recounts the events of the copies. Only entries
 * of kind server are turned into pairs, counted or removed.
 */
#include "tool/server_calendars.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "calendars/calendar_copy.h"
#include "calendars/calendar_store.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "tool/command_errors.h"

namespace tool {

namespace {

using calendars::t_calendar_config;
using calendars::t_calendar_entry;
using calendars::t_calendar_paths;

t_calendar_paths calendar_paths(const caldav_sync::t_sync_paths& paths) { return {paths.folder}; }

void make_folder(const std::string& path)
{
    // A folder that exists already is fine, so a setup can be repeated. mkdir makes one level
    // only: parents must be made first. A new folder is open to its owner alone.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw platform::t_error(path + ": could not be made (" + std::strerror(errno) + ")");
}

// The copies' events counted for the listing (the window counts its own).
void count_events(const t_calendar_paths& paths)
{
    // The copies are read before change_config is entered, and the results are carried over by
    // name.
    const t_calendar_config config = calendars::load_config(paths);
    std::vector<std::pair<std::string, long long>> counts;
    for (const t_calendar_entry& c : config.calendars) {
        if (c.kind != calendars::t_kind::server)
            continue;
        try {
            counts.emplace_back(c.name, static_cast<long long>(
                                            calendars::read_copy(paths.copy(c), platform::now()).events.size()));
        } catch (const platform::t_error&) {
            // A copy that does not read is not drawn either; the count stays as it was.
        }
    }
    const std::string moment = calendars::refreshed_text(platform::now());
    // Each entry is looked up again, as the configuration may have changed since it was read
    // above: one that is gone or no longer of kind server is passed over. Inside the callback, now
    // is the configuration and not the time, which is why moment is made beforehand.
    calendars::change_config(paths, [&](t_calendar_config& now) {
        for (const auto& [name, events] : counts)
            if (t_calendar_entry* c = now.find(name); c && c->kind == calendars::t_kind::server) {
                // Only entries whose copy was read get here, so a failed read leaves the old count
                // and refresh time standing.
                c->events = events;
                c->refreshed = moment;
                c->refresh_ok = true;
                c->refresh_error.clear();
            }
        return !counts.empty();
    });
}

}  // namespace

std::vector<calendars::t_server_calendar> server_calendars_of(const std::vector<t_listed_calendar>& listed)
{
    std::vector<calendars::t_server_calendar> out;
    for (const t_listed_calendar& l : listed)
        out.push_back({l.url, l.name, l.colour});
    return out;
}

// Each entry gives its folder, its URL and the path of its copy: a folder "work" becomes "../",
// the copies' folder name and "/work/".
std::vector<caldav_sync::t_read_only_calendar> read_only_of(const t_calendar_config& config)
{
    std::vector<caldav_sync::t_read_only_calendar> out;
    for (const t_calendar_entry& c : config.calendars)
        if (c.kind == calendars::t_kind::server)
            out.push_back({c.folder, c.url, std::string("../") + calendars::copies_folder_name + "/" + c.folder + "/"});
    return out;
}

void set_up_server_calendars(const caldav_sync::t_sync_paths& paths, const t_checked_calendar& checked,
                             const caldav_sync::t_account& account, std::ostream& out, std::ostream& err)
{
    const t_calendar_paths where = calendar_paths(paths);
    // Stays empty when the other calendars could not be listed, so that nothing is removed below.
    calendars::t_server_change change;
    if (checked.others)
        calendars::change_config(where, [&](t_calendar_config& config) {
            change = calendars::take_server_calendars(config, server_calendars_of(*checked.others));
            return !change.added.empty() || !change.removed.empty();
        });
    else
        err << program_name << ": the account's other calendars could not be listed (" << checked.listing_failure
            << "); those kept before stay as they were\n";
    // The copies go only after their entries: if the configuration cannot be changed, the
    // exception comes first and the copies stay.
    for (const t_calendar_entry& gone : change.removed)
        calendars::remove_copy(where, gone);
    // Loaded again so that the pairs come from what is stored now. That includes entries kept from
    // before when the listing failed, which checked could not supply.
    const t_calendar_config config = calendars::load_config(where);
    const std::vector<caldav_sync::t_read_only_calendar> pairs = read_only_of(config);
    if (!pairs.empty()) {
        // The common folder comes first, as the copies' folders are made one level at a time.
        make_folder(where.copies());
        for (const t_calendar_entry& c : config.calendars)
            if (c.kind == calendars::t_kind::server)
                make_folder(where.copy(c));
    }
    // Written even without pairs. The configuration run_setup has just put in place holds none, so
    // without this step kept calendars would drop out of the sync.
    platform::write_file_atomically(paths.config(), caldav_sync::vdirsyncer_config(checked.url, account.user,
                                                                                   account.password_command, pairs));
    for (const t_calendar_entry& gone : change.removed)
        out << "No longer on the server, removed: \"" << gone.name << "\"\n";
    if (pairs.empty())
        return;
    out << "The account's other calendars, shown read-only and brought by each sync:\n";
    for (const t_calendar_entry& c : config.calendars)
        if (c.kind == calendars::t_kind::server)
            out << "  " << c.name << "  " << calendars::colour_text(c.rgb) << "  " << c.url << "\n";
    // The result is not used: a failed first fetch is told on err, and the entries and pairs stay
    // for the next sync.
    bring_server_calendars(paths, caldav_sync::vdirsyncer_leash, err);
}

bool bring_server_calendars(const caldav_sync::t_sync_paths& paths, const caldav_sync::t_leash& leash,
                            std::ostream& err)
{
    const caldav_sync::t_run run = caldav_sync::bring_read_only(paths, leash);
    // After a failed run nothing is counted, so the entries keep the counts and refresh times of
    // their last good fetch.
    if (!run.ok) {
        err << program_name << ": the account's other calendars could not be brought: " << run.failure
            << " (their last copies are shown; the next sync tries again)\n";
        return false;
    }
    count_events(calendar_paths(paths));
    return true;
}

void remove_server_calendars(const caldav_sync::t_sync_paths& paths)
{
    const t_calendar_paths where = calendar_paths(paths);
    std::vector<t_calendar_entry> dropped;
    // The callback hands the dropped entries out, because their copies can be found only through
    // them once the configuration no longer holds them.
    calendars::change_config(where, [&](t_calendar_config& config) {
        dropped = calendars::drop_server_calendars(config);
        return !dropped.empty();
    });
    for (const t_calendar_entry& c : dropped)
        calendars::remove_copy(where, c);
}

}  // namespace tool
