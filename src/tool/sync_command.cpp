/*
 * Runs the sync command: it sets a sync up, changes its password command, reports on it, takes it
 * away, or exchanges messages and series with the server through vdirsyncer. run_sync_tool parses
 * the arguments, takes the locks that setup, password change and removal need, and hands over to
 * one run_ function; run_sync takes its own. A sync sends local changes out, runs vdirsyncer,
 * plans what came in, saves it and only then commits the sync's state. Failures travel as
 * exceptions, so a step that throws keeps the later ones from running.
 */
#include "tool/sync_command.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "messages/activity_log.h"
#include "messages/folder_messages.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "session/instance_socket.h"
#include "sync/child_leash.h"
#include "sync/item_reader.h"
#include "sync/merge.h"
#include "series/series_store.h"
#include "sync/series_sync.h"
#include "sync/server_probe.h"
#include "sync/sync_record.h"
#include "sync/sync_summary.h"
#include "sync/vdirsyncer_setup.h"
#include "tool/calendar_check.h"
#include "tool/command_errors.h"
#include "tool/command_folder.h"
#include "tool/commands.h"
#include "tool/server_calendars.h"
#include "tool/sync_lock.h"

namespace tool {

namespace {

constexpr const char* sync_help =
    "Usage: quillmere-messages [--folder DIR] sync\n"
    "       quillmere-messages [--folder DIR] sync --setup URL --user NAME --password-command 'CMD'\n"
    "                                              [--calendar NAME]\n"
    "       quillmere-messages [--folder DIR] sync --password-command 'CMD'\n"
    "       quillmere-messages [--folder DIR] sync --status\n"
    "       quillmere-messages [--folder DIR] sync --off\n"
    "\n"
    "Keeps the messages in step with a calendar of a CalDAV server, through vdirsyncer.\n"
    "\n"
    "  --setup URL   writes the sync's configuration into the folder's quillmer.sync/ and\n"
    "                checks the calendar at once; --user names the account, and\n"
    "                --password-command the command that prints its password (split as a\n"
    "                shell would split it, run without a shell, each time it is needed:\n"
    "                no password is written to any file). URL is a calendar, or an\n"
    "                account whose calendars are then listed: --calendar NAME chooses one.\n"
    "                The account's other calendars are kept as read-only calendars\n"
    "                (kind server in 'quillmere-messages calendars') and listed; each\n"
    "                setup finds them again, and one gone from the server goes\n"
    "  --password-command 'CMD'  alone: changes the password command of the sync set up,\n"
    "                checked with the server at once\n"
    "  --status      when the last sync ran, how it ended and what waits to be sent\n"
    "  --off         removes the configuration, the sync's state and the account's other\n"
    "                calendars with their copies; every message stays\n"
    "\n"
    "Plain sync sends this folder's new, changed and deleted messages, brings the server's\n"
    "back as messages and tells what it did; the account's other calendars come along,\n"
    "server to copy only: nothing of them is ever sent. Each repeating message is one\n"
    "recurring event with its exceptions; a server's recurring event a repeating message\n"
    "can hold arrives as one, any other as a message per occurrence. While Quillmere runs\n"
    "on the folder it syncs by itself, and plain sync asks it to sync now.\n";

// Told by the actions that need the folder to themselves; plain sync asks the running window to
// sync instead.
constexpr const char* text_running =
    "Quillmere is running on this folder: close it first. Nothing was changed.";
constexpr const char* text_asked_window =
    "Quillmere is running on this folder: it was asked to sync now ('quillmere-messages sync --status' tells how "
    "it went).";
constexpr const char* text_window_silent =
    "Quillmere is running on this folder and did not answer the request to sync now: it syncs by itself every "
    "five minutes. Nothing was changed.";
constexpr const char* text_not_set_up =
    "no sync is set up for this folder: quillmere-messages sync --setup CALENDAR_URL --user NAME "
    "--password-command 'CMD'";

// With no action chosen the command is a plain sync. password_command serves two of them: it
// belongs to setup when that is given and is an action of its own otherwise.
struct t_sync_options {
    std::optional<std::string> folder;
    std::optional<std::string> setup;
    std::optional<std::string> user;
    std::optional<std::string> password_command;
    std::optional<std::string> calendar;
    bool off = false;
    bool status = false;
    bool help = false;
};

// Reads the arguments in one pass and then checks which options go together. The checks run before
// help is looked at, so --help beside a forbidden combination still gives the usage error.
t_sync_options parse_sync(const std::vector<std::string>& args)
{
    t_sync_options o;
    bool command_seen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first "sync" is the command; a second one falls through to the last branch and
        // is refused as an operand.
        if (a == "sync" && !command_seen)
            command_seen = true;
        else if (a == "--folder")
            o.folder = option_value(args, i);
        else if (a == "--setup")
            o.setup = option_value(args, i);
        else if (a == "--user")
            o.user = option_value(args, i);
        else if (a == "--password-command")
            o.password_command = option_value(args, i);
        else if (a == "--calendar")
            o.calendar = option_value(args, i);
        else if (a == "--off")
            o.off = true;
        else if (a == "--status")
            o.status = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
            throw t_usage_error{(a.empty() || a[0] != '-' ? "sync takes no operand " : "unknown option ") + a};
    }
    if (o.setup && (!o.user || !o.password_command))
        throw t_usage_error{"--setup needs --user NAME and --password-command 'CMD'"};
    if (!o.setup && (o.user || o.calendar))
        throw t_usage_error{"--user and --calendar go with --setup"};
    // A password command counts only without --setup. --setup with its --password-command gives 1
    // and passes; --off with --password-command gives 2 and is refused; plain sync gives 0.
    const int actions = int(o.setup.has_value()) + int(o.off) + int(o.status) +
                        int(!o.setup && o.password_command.has_value());
    if (actions > 1)
        throw t_usage_error{"--setup, --password-command alone, --status and --off exclude each other"};
    return o;
}

messages::t_folder_files folder_of(const t_sync_options& o) { return command_folder(o.folder); }

// Held from the reading of the messages to the state's last write.
platform::t_folder_lock lock_or_refuse(const messages::t_folder_files& files)
{
    // On success the lock passes to the caller, which must keep it in a variable for as long as
    // the folder has to stay locked. The window holds the same lock while it runs, which is what
    // busy is taken to mean.
    platform::t_folder_lock lock;
    switch (lock.acquire(files.folder)) {
    case platform::t_folder_lock::t_result::held: return lock;
    case platform::t_folder_lock::t_result::busy: throw platform::t_error(text_running);
    case platform::t_folder_lock::t_result::unavailable: break;
    }
    throw platform::t_error(files.folder + ": cannot be locked (" + std::strerror(lock.errno_value()) + ")");
}

void make_folder(const std::string& path)
{
    // An existing folder is accepted. Only the last level is made, so the sync folder has to come
    // before the folders inside it.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw platform::t_error(path + ": could not be made (" + std::strerror(errno) + ")");
}

// The new setup is made and checked beside the working one, which it
// replaces only once the check succeeded: a failed setup leaves the sync as
// it was. Where both exist they are exchanged in one step, so that a kill
// leaves one whole setup in place.
void put_in_place(const caldav_sync::t_sync_paths& made, const caldav_sync::t_sync_paths& paths)
{
    // The exchange needs both folders to exist. On a first setup it fails with ENOENT and a plain
    // rename does the work; any other error is raised with the old setup untouched.
    const std::string from = made.sync_folder(), to = paths.sync_folder();
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0 ||
        (errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0)) {
        // After an exchange, from holds the old setup, which goes now; after a rename it no longer
        // exists and nothing is removed. An error is ignored because the new setup is already in
        // place, and the next setup clears the leftover.
        std::error_code ignored;
        std::filesystem::remove_all(from, ignored);
        return;
    }
    throw platform::t_error(to + ": the new setup could not be put in place (" + std::strerror(errno) + ")");
}

// The password command is tried first, on its own leash: one that fails or
// hangs is told as such, before vdirsyncer would wait for it. What it prints
// is dropped at once.
void check_password_command(const std::vector<std::string>& command, const caldav_sync::t_sync_paths& paths)
{
    // The command must have at least its program name, as command[0] is read unchecked. The
    // remaining words are passed as its arguments, without a shell.
    caldav_sync::t_run_end end = caldav_sync::run_leashed(command[0], {command.begin() + 1, command.end()}, "",
                                                          caldav_sync::password_leash, false);
    // Overwritten before the result is judged, so that no message made from it can carry the
    // password. The length stays, which leaves password_failure able to tell empty output from
    // some.
    std::fill(end.output.begin(), end.output.end(), '\0');
    if (const auto failure = caldav_sync::password_failure(end, caldav_sync::password_leash))
        throw platform::t_error("the sync was not set up: " + *failure +
                                (paths.configured() ? ". The sync set up before stays as it was." : ""));
}

// The new setup's folder, removed on every way out but the one that puts it in place.
struct t_made_folder {
    std::string path;
    bool kept = false;
    ~t_made_folder()
    {
        // The form with an error code is used because this may run while an exception is on its
        // way, and a second one leaving the destructor would end the program.
        std::error_code ignored;
        if (!kept)
            std::filesystem::remove_all(path, ignored);
    }
};

// Goes from the cheap checks to the costly ones: the arguments, vdirsyncer's presence, the
// password command, the server, and at last a trial sync in a folder of its own. The working setup
// is touched only by put_in_place, so every failure before that leaves it as it was. The caller
// holds the sync lock and the folder lock throughout.
int run_setup(const t_sync_options& o, const caldav_sync::t_sync_paths& paths, std::ostream& out,
              std::ostream& err)
{
    const std::vector<std::string> command = caldav_sync::split_command(*o.password_command);
    caldav_sync::vdirsyncer_config(*o.setup, *o.user, command);  // refuses what no configuration may hold
    if (!caldav_sync::find_vdirsyncer())
        throw platform::t_error(caldav_sync::vdirsyncer_missing);
    check_password_command(command, paths);
    t_checked_calendar checked;
    // Caught only to say what the failure means for the user: whether an earlier setup exists and
    // still stands.
    try {
        checked = checked_calendar({*o.setup, *o.user, command}, o.calendar);
    } catch (const platform::t_error& e) {
        throw platform::t_error(std::string("the sync was not set up: ") + e.what() +
                                (paths.configured() ? "\nThe sync set up before stays as it was." : ""));
    }
    // Not always the URL that was typed: when that was an account, this is the calendar chosen
    // from it. The configuration is therefore built again with it.
    const std::string& url = checked.url;
    const std::string config = caldav_sync::vdirsyncer_config(url, *o.user, command);
    // A new calendar starts from nothing agreed: no items, no status, no state.
    const caldav_sync::t_sync_paths made{paths.folder, std::string(caldav_sync::sync_folder_name) + ".new"};
    // A setup that was killed can have left this folder behind. Its items and status must not
    // reach the new one, which has to start empty.
    std::error_code ignored;
    std::filesystem::remove_all(made.sync_folder(), ignored);
    // Set before the first folder is made, so that a failure halfway through making them is
    // cleaned up too.
    t_made_folder guard{made.sync_folder()};
    make_folder(made.sync_folder());
    make_folder(made.items());
    make_folder(made.status());
    platform::write_file_atomically(made.config(), config);
    caldav_sync::t_run run = caldav_sync::run_vdirsyncer(made, "discover");
    // discover alone does not say whether the calendar is there and the
    // password right: a first sync of the empty item folder does.
    if (run.ok)
        run = caldav_sync::run_vdirsyncer(made, "sync");
    if (!run.ok)
        throw platform::t_error("the sync was not set up: " + run.failure +
                                (paths.configured() ? ". The sync set up before stays as it was." : ""));
    // kept is set after the exchange and not before: if put_in_place throws, the guard still has
    // to remove the new folder.
    put_in_place(made, paths);
    guard.kept = true;
    out << "Sync is set up with " << url << ". Run 'quillmere-messages sync' (or start Quillmere) to sync.\n";
    // The messages' sync is in place whatever comes of the other calendars.
    try {
        // Works on paths and not on made, whose folder is gone by now. It rewrites the
        // configuration just put in place, this time with the read-only pairs.
        set_up_server_calendars(paths, checked, {url, *o.user, command}, out, err);
    } catch (const platform::t_error& e) {
        // The exit code reports the failure, although the messages' sync stays set up and usable.
        err << program_name << ": the account's other calendars were not kept: " << e.what() << "\n";
        return exit_error;
    }
    return exit_ok;
}

// A new password command for the sync set up: checked with the server before
// it replaces the old one, which a failed check leaves in place.
int run_password_change(const t_sync_options& o, const caldav_sync::t_sync_paths& paths, std::ostream& out)
{
    if (!paths.configured())
        throw platform::t_error(text_not_set_up);
    // The address and the user name come from the stored configuration, as this action takes
    // neither from the command line.
    const auto account = caldav_sync::read_account(platform::read_whole_file(paths.config()));
    if (!account)
        throw platform::t_error(paths.config() + " was not written by this program: set the sync up again");
    const std::vector<std::string> command = caldav_sync::split_command(*o.password_command);
    // The read-only pairs are carried over from the old configuration; without them the account's
    // other calendars would stop being fetched.
    const std::string config =
        caldav_sync::vdirsyncer_config(account->url, account->user, command,
                                       caldav_sync::read_only_calendars(platform::read_whole_file(paths.config())));
    try {
        // Called for its exception alone: the calendar's URL stays the stored one.
        checked_calendar_url({account->url, account->user, command}, std::nullopt);
    } catch (const platform::t_error& e) {
        throw platform::t_error(std::string("the password command was not changed: ") + e.what());
    }
    platform::write_file_atomically(paths.config(), config);
    // vdirsyncer keeps a digest of its configuration: discovery now spares the next sync a failed start.
    const caldav_sync::t_run run = caldav_sync::run_vdirsyncer(paths, "discover");
    // The new command is stored and was accepted by this point, so a failed discover is only
    // mentioned and does not change the exit code.
    out << "The password command is changed; the server accepted its password.\n";
    if (!run.ok)
        out << "(vdirsyncer: " << run.failure << "; the next sync tries again)\n";
    return exit_ok;
}

std::string moment_words(platform::t_date_time moment)
{
    return platform::date_time_to_str(moment);
}

// Takes no lock and changes nothing here, so it also answers while the window or another sync is
// at work.
int run_status(const messages::t_folder_files& files, const caldav_sync::t_sync_paths& paths, std::ostream& out)
{
    if (!paths.configured()) {
        out << "No sync is set up for this folder.\n";
        return exit_ok;
    }
    const auto account = caldav_sync::read_account(platform::read_whole_file(paths.config()));
    // When the configuration cannot be read as one of this program's, the line leaves out the
    // address and user instead of failing.
    out << "Sync is set up" << (account ? " with " + account->url + " as " + account->user : std::string()) << ".\n";
    const caldav_sync::t_sync_record last = caldav_sync::read_sync_record(paths);
    if (!last.last_run)
        out << "No sync has run yet.\n";
    else
        out << "Last sync: " << moment_words(*last.last_run) << ", " << (last.ok ? "done" : "failed") << ": "
            << last.result << "\n";
    // Only a failed last run needs this line; after a good one it would repeat the moment above.
    if (last.last_run && !last.ok)
        out << (last.last_success ? "Last successful sync: " + moment_words(*last.last_success) : std::string("No sync has succeeded yet"))
            << ".\n";
    // What waits is worked out from the messages as they are now, not taken from the record of the
    // last sync.
    const messages::t_folder_messages m = messages::read_folder_messages(files);
    const caldav_sync::t_waiting w = caldav_sync::waiting_to_send(paths, m.reading.mess_list, platform::now());
    out << "Waiting to be sent: " << w.added << " new, " << w.changed << " changed, " << w.removed << " deleted.\n";
    return exit_ok;
}

// While the window runs on the folder it holds the lock and syncs by itself:
// it is asked to sync now over its instance socket.
int ask_window_to_sync(const messages::t_folder_files& files, std::ostream& out)
{
    // A missing socket path and a request that fails or gets no answer in time end alike, in the
    // error below. Success means only that the request was taken: the sync's outcome is not waited
    // for, so the text points to --status.
    const auto socket = session::instance_socket_path(files.folder, std::getenv("XDG_RUNTIME_DIR"));
    if (socket && session::send_request(*socket, session::sync_now_request, session::forward_timeout_ms)) {
        out << text_asked_window << "\n";
        return exit_ok;
    }
    throw platform::t_error(text_window_silent);
}

int run_off(const caldav_sync::t_sync_paths& paths, std::ostream& out)
{
    // The account's calendars go first: when quillmer.cal cannot be changed, nothing is.
    remove_server_calendars(paths);
    // A folder that does not exist is no error for remove_all, so --off also succeeds where no
    // sync was set up. If the removal fails, the other calendars are already gone and --off can be
    // run again.
    std::error_code error;
    std::filesystem::remove_all(paths.sync_folder(), error);
    if (error)
        throw platform::t_error(paths.sync_folder() + ": could not be removed (" + error.message() + ")");
    out << "Sync is off; every message stays. The account's other calendars are no longer shown.\n";
    return exit_ok;
}

// The merge in's changes through the message list, saved atomically, each logged as an entry is.
void apply_changes(const messages::t_folder_files& files, messages::t_folder_messages& m,
                   const std::vector<caldav_sync::t_change>& changes)
{
    // Without changes the message file is neither rewritten nor logged to.
    if (changes.empty())
        return;
    // All changes are made in memory first and reach the file in one write, so the file holds
    // either all of them or none.
    for (const caldav_sync::t_change& c : changes) {
        caldav_sync::apply_change(m.reading.mess_list, c);
        messages::note_entry(m.reading.unread, c.key);
    }
    try {
        platform::write_file_atomically(
            files.message_path(),
            messages::message_file_text(m.reading.mess_list, messages::kept_part_text(m.reading.unread)));
    } catch (const platform::t_error& e) {
        // The exception leaves run_sync before anything is committed, so the sync's state does not
        // claim these changes as received.
        throw platform::t_error(files.message_path() + ": " + e.what() + ". Nothing was received.");
    }
    // Logged only after the save, or the log would tell of messages the file never got.
    for (const caldav_sync::t_change& c : changes)
        messages::log_message(files.log_path(), c.key, c.text);
}

// One whole sync: lock, read, send out, run vdirsyncer, plan the way in, save, commit. Local files
// are saved before the state is committed, because a state that ran ahead of them would count
// changes as received that a failed save had lost.
int run_sync(const messages::t_folder_files& files, const caldav_sync::t_sync_paths& paths, std::ostream& out,
             std::ostream& err)
{
    // Another sync of the command holds the sync folder's lock too: it is waited for.
    const platform::t_folder_lock sync_lock = wait_for_sync(paths);
    // Taken after the sync lock, so that a second plain sync waits its turn there. With the order
    // reversed it would find the folder busy and ask a window to sync that may not be running.
    platform::t_folder_lock lock;
    switch (lock.acquire(files.folder)) {
    case platform::t_folder_lock::t_result::held: break;
    case platform::t_folder_lock::t_result::busy: return ask_window_to_sync(files, out);
    case platform::t_folder_lock::t_result::unavailable:
        throw platform::t_error(files.folder + ": cannot be locked (" + std::strerror(lock.errno_value()) + ")");
    }
    // Tested under both locks, so that a setup or --off this command had to wait for is taken into
    // account.
    if (!paths.configured())
        throw platform::t_error(text_not_set_up);
    messages::t_folder_messages m = messages::read_folder_messages(files);
    // A damaged file stops the sync before anything is sent: records that could not be read would
    // look like messages the user deleted.
    if (m.reading.error)
        throw platform::t_error(files.message_path() + " is damaged (" + *m.reading.error +
                                "): nothing was synced");
    // Opened under the folder lock and used to the end: the same store gives the book for both
    // directions and takes the changes that arrive.
    series::t_series_store series(files.folder);
    series.read();
    // The series first: the messages' merge leaves their items alone.
    const caldav_sync::t_summary series_sent = caldav_sync::series_out(paths, series.book(), platform::now());
    // One reader for the sync: each item is read once, its recurrences within the sync's budget.
    caldav_sync::t_item_reader reader(platform::now());
    const caldav_sync::t_summary sent = caldav_sync::combined(
        series_sent, caldav_sync::merge_out(paths, caldav_sync::messages_by_block(m.reading.mess_list), reader));
    // A copy of the usual limits with the command's own total time. It also bounds the fetch of
    // the other calendars at the end.
    caldav_sync::t_leash leash = caldav_sync::vdirsyncer_leash;
    leash.total_ms = caldav_sync::command_time_limit_ms;
    const caldav_sync::t_run run = caldav_sync::sync_with_server(paths, leash);
    if (!run.ok) {
        // Recorded before the throw, or --status would go on showing the sync before this one.
        caldav_sync::note_sync(paths, platform::now(), false, run.failure);
        throw platform::t_error("the sync failed: " + run.failure +
                                ". Nothing is lost: the next sync tries again.");
    }
    // Planned before the messages, since plan_in is given the items the series account for. Both
    // plans are made before anything is saved.
    const caldav_sync::t_series_plan series_plan = caldav_sync::plan_series_in(paths, series.book(), platform::now());
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(
        paths, caldav_sync::messages_by_block(m.reading.mess_list), platform::now(), reader, series_plan.items());
    apply_changes(files, m, plan.changes);
    caldav_sync::save_series_changes(series, series_plan.changes);
    caldav_sync::commit_series_in(paths, series_plan);
    // commit_in reports whether something is left to send, which takes a second run. Its failure
    // is only a warning: what came in is already saved, and the next sync sends the rest.
    if (caldav_sync::commit_in(paths, plan)) {
        const caldav_sync::t_run again = caldav_sync::sync_with_server(paths);
        if (!again.ok)
            err << program_name << ": " << again.failure << " (the next sync sends the rest)\n";
    }
    // Joins what was sent, series and messages alike, with what was received, so that the user and
    // the sync record get the same text.
    const std::string summary =
        caldav_sync::summary_text(caldav_sync::combined(sent, caldav_sync::with_series(series_plan.summary, plan.summary)));
    caldav_sync::note_sync(paths, platform::now(), true, summary);
    out << summary;
    // The messages' sync is already recorded as done. If the other calendars fail, only the exit
    // code shows it, beside the message on err.
    return bring_server_calendars(paths, leash, err) ? exit_ok : exit_error;
}

}  // namespace

// Finds the first operand and tests whether it is "sync". "--folder /x sync --off" gives true;
// "--folder sync list" gives false, because the value of --folder is stepped over. An empty
// argument counts as an operand and gives false.
bool is_sync_command(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--folder") {
            ++i;
            continue;
        }
        if (args[i].empty() || args[i][0] != '-')
            return args[i] == "sync";
    }
    return false;
}

int run_sync_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // The actions throw instead of printing their errors, so the whole choice between them runs
    // inside this one call.
    return run_reporting_errors("sync", err, [&] {
        const t_sync_options o = parse_sync(args);
        if (o.help) {
            out << sync_help;
            return exit_ok;
        }
        const messages::t_folder_files files = folder_of(o);
        const caldav_sync::t_sync_paths paths{files.folder};
        if (o.off) {
            // Both locks are held until run_off has returned, the sync lock taken first as in
            // run_sync. A sync under way is waited for, while a running window makes
            // lock_or_refuse throw.
            const platform::t_folder_lock sync_lock = wait_for_sync(paths);
            const platform::t_folder_lock lock = lock_or_refuse(files);
            return run_off(paths, out);
        }
        // Must be tested before password_command, which a setup carries as well: the other way
        // round, a setup would be run as a mere change of password command.
        if (o.setup) {
            const platform::t_folder_lock sync_lock = wait_for_sync(paths);
            const platform::t_folder_lock lock = lock_or_refuse(files);
            return run_setup(o, paths, out, err);
        }
        if (o.password_command) {
            const platform::t_folder_lock lock = lock_or_refuse(files);
            return run_password_change(o, paths, out);
        }
        if (o.status)
            return run_status(files, paths, out);
        // Reached when no other action was chosen. It takes its locks itself because a busy folder
        // is no error here but a reason to ask the window.
        return run_sync(files, paths, out, err);
    });
}

}  // namespace tool
