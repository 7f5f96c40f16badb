/*
 * Writes vdirsyncer's configuration, runs the program and turns its failures into words or into a
 * next step. sync_with_server drives a whole exchange: it calls run_vdirsyncer, asks recovery_for
 * what the output calls for, and runs again after a discovery or with the forced deletion. Both
 * steps depend on matching vdirsyncer's messages, which name the storages that vdirsyncer_config
 * writes. The password command is split into words once and then travels as separate words, with a
 * fixed shell line put before it.
 */
#include "sync/vdirsyncer_setup.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include <QStandardPaths>
#include <QStringList>

#include "platform/error.h"
#include "sync/merge.h"
#include "sync/read_only_pairs.h"
#include "sync/server_probe.h"

namespace caldav_sync {

namespace {

// The configuration's pair section and the arguments of each run both use this name; they must
// agree, or vdirsyncer is asked for a pair it does not know.
constexpr const char* pair_name = "quillmere";

}  // namespace

std::string config_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // With control characters refused, the quote and the backslash are the only characters
        // left that a JSON string must escape. The text a"b becomes "a\"b" with its outer quotes.
        if (u < 0x20 || u == 0x7f)
            throw platform::t_error("control characters have no place in a URL, a user name or a command");
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace {

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// These texts hold the storage names from vdirsyncer_config. If a storage is renamed there, the
// match fails and an emptied side is no longer recognised.
constexpr const char* server_emptied = "\"quillmere_server\" was completely emptied";
constexpr const char* items_emptied = "\"quillmere_items\" was completely emptied";

// vdirsyncer's lines that say what went wrong, without its advice to rerun with -vdebug.
std::string error_lines(const std::string& output)
{
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line)) {
        // rfind with position 0 tests only the start of the line, so the word "error:" further
        // along does not count.
        const bool error = line.rfind("error:", 0) == 0 || line.rfind("critical:", 0) == 0;
        if (error && !holds(line, "-vdebug"))
            out += (out.empty() ? "" : " ") + line;
    }
    return out.empty() ? "vdirsyncer failed" : "vdirsyncer: " + out;
}

}  // namespace

std::vector<std::string> split_command(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word being empty, so that '' or "" yields an empty word while a run of
    // blanks yields none.
    bool in_word = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (in_word)
                words.push_back(word);
            word.clear();
            in_word = false;
            continue;
        }
        in_word = true;
        // A quoted part is added to the word in progress: a'b c'd is the single word ab cd.
        if (c == '\'') {
            const size_t end = line.find('\'', i + 1);
            if (end == std::string::npos)
                throw platform::t_error("the password command has an unclosed '");
            word += line.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '"') {
            // Walks i to the closing quote itself; the outer loop's ++i then steps past it.
            for (++i;; ++i) {
                if (i >= line.size())
                    throw platform::t_error("the password command has an unclosed \"");
                if (line[i] == '"')
                    break;
                // Before any other character the backslash stays: inside double quotes \$ gives $,
                // but \n gives both characters.
                if (line[i] == '\\' && i + 1 < line.size() && std::string_view("\"\\$`").find(line[i + 1]) != std::string_view::npos)
                    ++i;
                word += line[i];
            }
        } else if (c == '\\' && i + 1 < line.size()) {
            // A backslash at the very end of the line has nothing to take and falls to the last
            // branch, which keeps it as it is.
            word += line[++i];
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to end it.
    if (in_word)
        words.push_back(word);
    if (words.empty())
        throw platform::t_error("the password command is empty");
    return words;
}

std::string vdirsyncer_config(const std::string& url, const std::string& user,
                              const std::vector<std::string>& password_command,
                              const std::vector<t_read_only_calendar>& read_only)
{
    // Builds the JSON list for password.fetch: "command" first, then the wrapper's words, then the
    // user's. The read-only sections below get the same list.
    std::string fetch = "[\"command\"";
    for (const std::string& word : password_wrapper())
        fetch += ", " + config_string(word);
    for (const std::string& word : password_command)
        fetch += ", " + config_string(word);
    fetch += "]";
    std::ostringstream out;
    // The status and item paths are relative, so they hold only because run_vdirsyncer starts the
    // program in the sync folder. "b wins" lets the server's version stand where both sides
    // changed an item.
    out << "# Made by quillmere-messages sync --setup; the password is fetched by the command.\n"
        << "[general]\nstatus_path = \"status/\"\n\n"
        << "[pair " << pair_name << "]\na = \"quillmere_items\"\nb = \"quillmere_server\"\n"
        << "collections = null\nconflict_resolution = \"b wins\"\n\n"
        << "[storage quillmere_items]\ntype = \"filesystem\"\npath = \"items/\"\nfileext = \".ics\"\n\n"
        << "[storage quillmere_server]\ntype = \"caldav\"\nurl = " << config_string(url)
        << "\nusername = " << config_string(user) << "\npassword.fetch = " << fetch << "\n"
        << read_only_sections(read_only, config_string(user), fetch);
    return out.str();
}

std::vector<std::string> vdirsyncer_arguments(const t_sync_paths& paths, const std::string& verb, bool force_delete)
{
    std::vector<std::string> args{"-c", paths.config(), verb};
    // The flag is dropped for other verbs, so a caller may pass force_delete along with "discover"
    // without harm.
    if (verb == "sync" && force_delete)
        args.push_back("--force-delete");
    // Naming the pair keeps the run, and a forced deletion with it, to this one pair and away from
    // the read-only ones.
    if (verb == "discover" || verb == "sync")
        args.push_back(pair_name);
    return args;
}

t_recovery recovery_for(const std::string& output)
{
    // Discovery is tested first: if the output asks for both, the configuration is settled before
    // anything is forced.
    if (holds(output, "Detected change in config file") || holds(output, "before synchronization"))
        return t_recovery::discover;
    if (holds(output, server_emptied))
        return t_recovery::force_delete;
    return t_recovery::none;
}

std::optional<std::string> find_vdirsyncer()
{
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(vdirsyncer_program));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::vector<std::string> password_wrapper()
{
    // vdirsyncer's memory bound is a soft one: the shell raises it again for
    // the command and then becomes it; "$@" passes the words untouched.
    return {"/bin/sh", "-c", "ulimit -v unlimited 2>/dev/null; exec \"$@\"", "quillmere-password"};
}

std::vector<std::string> without_password_wrapper(const std::vector<std::string>& fetch)
{
    const std::vector<std::string> wrapper = password_wrapper();
    // The length must be greater, not equal: a list that is the wrapper alone has no user's words
    // after it and is returned whole.
    if (fetch.size() > wrapper.size() && std::equal(wrapper.begin(), wrapper.end(), fetch.begin()))
        return {fetch.begin() + static_cast<std::ptrdiff_t>(wrapper.size()), fetch.end()};
    return fetch;
}

std::string failure_text(const t_run_end& end, const std::optional<std::string>& found, const t_leash& leash)
{
    using t_how = t_run_end::t_how;
    // Goes from the surest cause to the vaguest: a program that never started, then what the probe
    // found, then a limit or a crash, and last vdirsyncer's own output.
    if (end.how == t_how::not_started)
        return "vdirsyncer could not be started";
    if (found)
        return *found;
    switch (end.how) {
    case t_how::quiet_too_long:
        return "vdirsyncer made no progress for " + duration_words(leash.quiet_ms) + " and was stopped";
    case t_how::too_long: return "vdirsyncer took more than " + duration_words(leash.total_ms) + " and was stopped";
    case t_how::crashed:
        return "vdirsyncer ended abnormally" +
               (leash.memory_bytes > 0 ? " (it may use at most " + std::to_string(leash.memory_bytes / one_gigabyte) +
                                             " GB of memory)"
                                       : std::string());
    default: break;
    }
    // Only a run that ended by itself gets here. An emptied item folder is told before the general
    // error lines, because it needs its own explanation.
    if (holds(end.output, items_emptied))
        return "the item folder quillmer.sync/items/ was emptied, and not by this machine's deletions: nothing was "
               "deleted on the server (a new setup brings the server's events back)";
    // error_lines gives exactly this text when it found no line to quote; the two must stay alike,
    // or the exit status is not added.
    const std::string lines = error_lines(end.output);
    return lines == "vdirsyncer failed" ? "vdirsyncer failed (exit status " + std::to_string(end.exit_code) + ")"
                                        : lines;
}

t_run run_vdirsyncer(const t_sync_paths& paths, const std::string& verb, const t_leash& leash,
                     const t_probe_limits& probe, bool force_delete)
{
    const auto program = find_vdirsyncer();
    if (!program)
        return {false, vdirsyncer_missing, {}};
    const t_run_end end =
        run_leashed(*program, vdirsyncer_arguments(paths, verb, force_delete), paths.sync_folder(), leash);
    if (end.ok())
        return {true, {}, {}};
    // What the sync does itself needs no probe of the server.
    if (end.how == t_run_end::t_how::exited && recovery_for(end.output) != t_recovery::none)
        return {false, failure_text(end, std::nullopt, leash), end.output};
    // The probe is left out where it could not explain the failure: when the program never ran, or
    // when the local folder is what was emptied.
    const std::optional<std::string> found =
        end.how == t_run_end::t_how::not_started || holds(end.output, items_emptied) ? std::nullopt
                                                                                     : probe_server(paths, probe);
    return {false, failure_text(end, found, leash), end.output};
}

t_run sync_with_server(const t_sync_paths& paths, const t_leash& leash)
{
    // Forced from the start when this program's own deletions emptied the folder, since vdirsyncer
    // otherwise refuses to carry an emptied side over.
    bool force = emptied_by_own_deletions(paths), discovered = false;
    t_run run = run_vdirsyncer(paths, "sync", leash, {}, force);
    // Each remedy is used at most once, so the loop ends: at worst a sync, a discovery, a second
    // sync, and a third one with the forced deletion. A need that comes back after its remedy is
    // returned as the failure.
    for (;;) {
        const t_recovery recovery = run.ok ? t_recovery::none : recovery_for(run.output);
        if (recovery == t_recovery::discover && !discovered) {
            discovered = true;
            run = run_vdirsyncer(paths, "discover", leash);
            // A failed discovery ends the exchange with its own failure, as another sync would
            // only ask for discovery again.
            if (!run.ok)
                return run;
        } else if (recovery == t_recovery::force_delete && !force) {
            force = true;
        } else {
            return run;
        }
        run = run_vdirsyncer(paths, "sync", leash, {}, force);
    }
}

}  // namespace caldav_sync
