/*
 * Turns the read-only calendars into vdirsyncer sections, reads the same sections back, and runs
 * vdirsyncer for their pairs. The configuration text links the two halves: read_only_calendars
 * finds the calendars by the names and the " = " spacing that read_only_sections writes, so the
 * two must be changed together. present_read_only_pairs narrows them to those whose copy folder
 * exists, and bring_read_only syncs these in one run, with a discover in between when vdirsyncer
 * asks for it.
 */
#include "sync/read_only_pairs.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/error.h"
#include "platform/text_file.h"
#include "sync/server_probe.h"

namespace caldav_sync {

namespace {

constexpr const char* pair_prefix = "quillmere_cal_";
constexpr const char* server_suffix = "_server";
constexpr const char* copy_suffix = "_copy";

// vdirsyncer's names are letters, digits and '_': the id's '-' becomes '_',
// which no id holds, so that two ids never give one name.
std::string name_of(const std::string& id)
{
    std::string out = pair_prefix;
    for (char c : id)
        out += c == '-' ? '_' : c;
    return out;
}

// An id without '_' is what lets read_only_calendars turn a section's name back into the id. An
// empty id is refused too.
bool is_id(const std::string& id)
{
    return !id.empty() && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// Takes blanks and a '\r' off the end alone: a line with blanks before its '[' does not open a
// section.
std::string trimmed(const std::string& line)
{
    const size_t last = line.find_last_not_of(" \t\r");
    return last == std::string::npos ? std::string() : line.substr(0, last + 1);
}

}  // namespace

std::string read_only_pair(const std::string& id) { return name_of(id); }

std::string read_only_sections(const std::vector<t_read_only_calendar>& calendars, const std::string& user_value,
                               const std::string& fetch_value)
{
    std::string out;
    for (const t_read_only_calendar& c : calendars) {
        if (!is_id(c.id))
            throw platform::t_error("a calendar's id holds only a-z, 0-9 and '-': " + c.id);
        const std::string name = name_of(c.id);
        // The id work-2 gives the pair quillmere_cal_work_2 with the storages
        // quillmere_cal_work_2_server and quillmere_cal_work_2_copy. user_value and fetch_value go
        // in as they come, already in the configuration's form; url and copy go through
        // config_string here.
        out += "\n# The account's calendar " + c.id + ", brought read-only.\n"
               "[pair " + name + "]\na = \"" + name + server_suffix + "\"\nb = \"" + name + copy_suffix +
               "\"\ncollections = null\nconflict_resolution = \"a wins\"\npartial_sync = \"revert\"\n\n"
               "[storage " + name + server_suffix + "]\ntype = \"caldav\"\nread_only = true\nurl = " +
               config_string(c.url) + "\nusername = " + user_value + "\npassword.fetch = " + fetch_value + "\n\n"
               "[storage " + name + copy_suffix + "]\ntype = \"filesystem\"\npath = " + config_string(c.copy) +
               "\nfileext = \".ics\"\n";
    }
    return out;
}

std::vector<t_read_only_calendar> read_only_calendars(const std::string& config)
{
    // The pairs' ids by their names, then the url and path of their storages.
    std::map<std::string, t_read_only_calendar> by_name;
    std::vector<std::string> order;
    std::string section;
    size_t start = 0;
    while (start < config.size()) {
        size_t end = config.find('\n', start);
        if (end == std::string::npos)
            end = config.size();
        const std::string line = trimmed(config.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            section = line;
            continue;
        }
        const size_t eq = line.find(" = ");
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::vector<std::string> values = json_strings(line.substr(eq + 3));
        if (values.size() != 1)
            continue;
        const auto storage_of = [&](const char* suffix) -> t_read_only_calendar* {
            const std::string head = std::string("[storage ") + pair_prefix;
            // The 1 is for the closing ']'. The sum also keeps prefix and suffix from sharing a
            // '_': "[storage quillmere_cal_server]" has 30 characters where 23 + 7 + 1 = 31 are
            // asked, so it gives no calendar with an empty id.
            if (section.rfind(head, 0) != 0 || section.size() < head.size() + std::string(suffix).size() + 1)
                return nullptr;
            // "[storage " is 9 characters and the ']' one more, hence 9 and size - 10.
            const std::string name = section.substr(9, section.size() - 10);
            if (name.size() <= std::string(suffix).size() ||
                name.compare(name.size() - std::string(suffix).size(), std::string::npos, suffix) != 0)
                return nullptr;
            const std::string pair = name.substr(0, name.size() - std::string(suffix).size());
            if (!by_name.count(pair)) {
                std::string id = pair.substr(std::string(pair_prefix).size());
                std::replace(id.begin(), id.end(), '_', '-');
                by_name[pair].id = id;
                order.push_back(pair);
            }
            return &by_name[pair];
        };
        if (key == "url")
            if (t_read_only_calendar* c = storage_of(server_suffix))
                c->url = values[0];
        if (key == "path")
            if (t_read_only_calendar* c = storage_of(copy_suffix))
                c->copy = values[0];
    }
    std::vector<t_read_only_calendar> out;
    // The order vector keeps the sequence of the configuration, which the map, sorted by name,
    // would lose. A pair lacking its url or its path is dropped, so callers can count on both
    // being non-empty.
    for (const std::string& pair : order)
        if (is_id(by_name[pair].id) && !by_name[pair].url.empty() && !by_name[pair].copy.empty())
            out.push_back(by_name[pair]);
    return out;
}

std::vector<std::string> present_read_only_pairs(const t_sync_paths& paths)
{
    const std::optional<std::string> config = platform::read_file_if_exists(paths.config());
    std::vector<std::string> out;
    if (!config)
        return out;
    for (const t_read_only_calendar& c : read_only_calendars(*config)) {
        // With an error code is_directory does not throw: a folder that cannot be looked at counts
        // as absent.
        std::error_code ignored;
        const std::filesystem::path copy = c.copy.front() == '/' ? std::filesystem::path(c.copy)
                                                                 : std::filesystem::path(paths.sync_folder()) / c.copy;
        if (std::filesystem::is_directory(copy, ignored))
            out.push_back(name_of(c.id));
    }
    return out;
}

std::vector<std::string> read_only_arguments(const t_sync_paths& paths, const std::string& verb,
                                             const std::vector<std::string>& pairs)
{
    std::vector<std::string> args{"-c", paths.config(), verb};
    if (verb == "sync")
        args.push_back("--force-delete");
    args.insert(args.end(), pairs.begin(), pairs.end());
    return args;
}

t_run bring_read_only(const t_sync_paths& paths, const t_leash& leash)
{
    const std::vector<std::string> pairs = present_read_only_pairs(paths);
    // With no pair named, vdirsyncer would sync every pair of the configuration, the messages' own
    // among them, and here with --force-delete: an empty list must not reach it.
    if (pairs.empty())
        return {true, {}, {}};
    const auto program = find_vdirsyncer();
    if (!program)
        return {false, vdirsyncer_missing, {}};
    const auto run = [&](const std::string& verb) {
        return run_leashed(*program, read_only_arguments(paths, verb, pairs), paths.sync_folder(), leash);
    };
    t_run_end end = run("sync");
    // discover is tried once, and just for a run that exited by itself; one that ended in another
    // way is reported as it is. When discover fails, its own end and output are what the caller
    // gets.
    if (!end.ok() && end.how == t_run_end::t_how::exited && recovery_for(end.output) == t_recovery::discover) {
        end = run("discover");
        if (end.ok())
            end = run("sync");
    }
    if (end.ok())
        return {true, {}, {}};
    return {false, failure_text(end, std::nullopt, leash), end.output};
}

}  // namespace caldav_sync
