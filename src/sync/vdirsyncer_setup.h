#pragma once
// vdirsyncer, which carries the item folder to and from the CalDAV server:
// its configuration, how it is run and what its failures mean to the user.
// The password is never written anywhere: vdirsyncer runs the user's
// password command each time it needs it.
#include <optional>
#include <string>
#include <vector>

#include "sync/child_leash.h"
#include "sync/server_probe.h"
#include "sync/sync_paths.h"

namespace caldav_sync {

inline constexpr const char* vdirsyncer_program = "vdirsyncer";
inline constexpr const char* vdirsyncer_missing =
    "vdirsyncer is not installed: install the Debian package vdirsyncer (sudo apt-get install vdirsyncer)";
// A run of vdirsyncer that takes longer is stopped and counts as failed; the
// next run goes on from what vdirsyncer's status says it has done. A first
// sync of thousands of events takes minutes on a small server, and prints a
// line for each; the leash's minute without one ends a stalled run sooner.
inline constexpr int vdirsyncer_time_limit_ms = vdirsyncer_leash.total_ms;
inline constexpr int command_time_limit_ms = 60 * 60 * 1000;

// The words of a command line as a POSIX shell splits them: blanks between
// words, '...' taken as it stands, "..." with \" \\ \$ \` escapes, and a
// backslash outside quotes taking the next character as it is. Nothing is
// expanded and no shell runs. Raises platform::t_error for an unclosed quote
// or an empty command.
std::vector<std::string> split_command(const std::string& line);

// The configuration for one calendar URL: the item folder, vdirsyncer's
// status folder, and the password fetched by running the command's words.
// Every value is written as a JSON string, so that no text given can add a
// line or an option. Raises platform::t_error for control characters. The
// command runs through a fixed shell line that lifts the memory bound it
// inherits from vdirsyncer; the user's words reach it as arguments, never
// read by the shell.
// The account's other calendars follow as read-only pairs (read_only_pairs.h).
struct t_read_only_calendar {
    std::string id;    // [a-z0-9-], unique: names the pair and its storages
    std::string url;   // the calendar's collection on the server
    std::string copy;  // its local copy, a folder relative to the sync folder (vdirsyncer runs there)
};
std::string vdirsyncer_config(const std::string& url, const std::string& user,
                              const std::vector<std::string>& password_command,
                              const std::vector<t_read_only_calendar>& read_only = {});

// A text as the configuration writes every value: a JSON string. Raises
// platform::t_error for control characters.
std::string config_string(const std::string& text);

// The arguments for a run of vdirsyncer on the folder ("discover" or "sync"),
// which runs in the sync folder. force_delete lets a sync carry an item
// folder that this machine's deletions emptied (for this pair alone).
std::vector<std::string> vdirsyncer_arguments(const t_sync_paths& paths, const std::string& verb,
                                              bool force_delete = false);

// What a failed run asks for before a sync can go on, which the sync does
// itself: discovery again after a change of the configuration or of the
// password it fetches (vdirsyncer keeps a digest of both); the forced
// deletion when every event went from the server (deleted by another machine
// or a phone: each deletion reaches the messages, and the log keeps them);
// or nothing.
enum class t_recovery { none, discover, force_delete };
t_recovery recovery_for(const std::string& output);

// vdirsyncer's path in PATH, nothing when it is not installed.
std::optional<std::string> find_vdirsyncer();

// The words the configuration puts before the user's password command.
std::vector<std::string> password_wrapper();
// The user's words of a fetch command (the wrapper taken off where it is there).
std::vector<std::string> without_password_wrapper(const std::vector<std::string>& fetch);

// What a failed run means, in the user's words: what the probe of the
// server found, else how vdirsyncer ended (a limit of the leash, a crash,
// its exit status with its own error lines, an item folder emptied by
// something other than this machine's deletions). Never read from digits in
// the output.
std::string failure_text(const t_run_end& end, const std::optional<std::string>& found, const t_leash& leash);

inline constexpr const char* text_refused_password = "the server refused the password";

struct t_run {
    bool ok = false;
    std::string failure;  // for the user, when not ok
    std::string output;   // vdirsyncer's own words, when not ok
};
// Runs vdirsyncer on its leash, waiting for it (the companion command's way;
// the window runs it without waiting); a failed run is followed by the probe
// of the server, unless it asked for what the sync does itself.
t_run run_vdirsyncer(const t_sync_paths& paths, const std::string& verb, const t_leash& leash = vdirsyncer_leash,
                     const t_probe_limits& probe = {}, bool force_delete = false);

// A whole exchange with the server as the command makes it: a sync, with
// the forced deletion when this machine emptied the item folder or the
// server's calendar was emptied, and with discovery first when vdirsyncer
// asks for it.
t_run sync_with_server(const t_sync_paths& paths, const t_leash& leash = vdirsyncer_leash);

}  // namespace caldav_sync
