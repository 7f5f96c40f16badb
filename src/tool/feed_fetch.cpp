/*
 * Downloads a calendar feed with vdirsyncer and swaps the result in for the stored copy.
 * fetch_feed checks the address, locks the entry's work folder, writes a configuration there and
 * runs vdirsyncer on it; the items must then be read successfully before they are moved. Each step
 * throws platform::t_error when it fails, which skips the steps after it and ends up as the
 * failure text of the result. The order matters: the move comes last, so an earlier failure never
 * touches the copy.
 */
#include "tool/feed_fetch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>

#include "calendars/calendar_copy.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/folder_lock.h"
#include "platform/text_file.h"
#include "sync/vdirsyncer_setup.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

// Has to match the name in the "[pair feed]" section of the configuration, because run_step passes
// it to vdirsyncer as the pair to work on.
constexpr const char* pair_name = "feed";

// Every value is a JSON string, so that no text of a URL can add a line or an option.
std::string json_string(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // Only quotes and backslashes are escaped, so a"b becomes "a\"b". Control characters would
        // pass through unchanged; feed_address has refused them before the address gets here.
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string vdirsyncer_feed_config(const std::string& address)
{
    // The items/ and status/ paths are the two folders that fetch_feed empties before each run.
    // With collections set to null the pair joins the two storages directly, and on a conflict
    // side a, the feed, wins.
    return "# Made by quillmere-messages calendars: the feed, read only, into items/.\n"
           "[general]\nstatus_path = \"status/\"\n\n"
           "[pair feed]\na = \"feed_remote\"\nb = \"feed_copy\"\ncollections = null\nconflict_resolution = \"a wins\"\n\n"
           "[storage feed_remote]\ntype = \"http\"\nurl = " +
           json_string(address) +
           "\n\n[storage feed_copy]\ntype = \"filesystem\"\npath = \"items/\"\nfileext = \".ics\"\n";
}

void make_fresh(const std::string& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    if (error)
        throw platform::t_error(folder + ": cannot be made (" + error.message() + ")");
}

// The fetched items become the copy in one step; the old copy goes.
void put_in_place(const std::string& fetched, const std::string& copy)
{
    std::string from = fetched, to = copy;
    if (!from.empty() && from.back() == '/')
        from.pop_back();
    if (!to.empty() && to.back() == '/')
        to.pop_back();
    // The exchange swaps two existing folders in one step, so the copy's name never goes missing.
    // On a first fetch there is no copy yet, the exchange fails with ENOENT, and a plain rename
    // does the work.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0 ||
        (errno == ENOENT && ::rename(from.c_str(), to.c_str()) == 0)) {
        // After an exchange this name holds the old copy. Failing to delete it does no harm to the
        // new one, which is already in place.
        std::error_code ignored;
        fs::remove_all(from, ignored);
        return;
    }
    throw platform::t_error(copy + ": the new copy could not be put in place (" + std::strerror(errno) + ")");
}

caldav_sync::t_run_end run_step(const std::string& program, const std::string& work, const std::string& verb,
                                const caldav_sync::t_leash& leash)
{
    return caldav_sync::run_leashed(program, {"-c", work + "vdirsyncer.conf", verb, pair_name}, work, leash);
}

}  // namespace

std::string feed_address(const std::string& url)
{
    for (char c : url) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
        // refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f)
            throw platform::t_error("a feed's address holds no blanks or control characters: " + url);
    }
    const auto starts = [&](const char* scheme) {
        // Only the URL's letters are lowered, so scheme has to be passed in lower case. A URL that
        // is nothing but the scheme does not count as starting with it.
        const size_t n = std::strlen(scheme);
        if (url.size() <= n)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
                return false;
        return true;
    };
    if (starts("webcal://"))
        return "https://" + url.substr(9);
    if (starts("http://") || starts("https://"))
        return url;
    throw platform::t_error("a feed's address begins with webcal://, https:// or http://: " + url);
}

t_fetch fetch_feed(const calendars::t_calendar_paths& paths, const calendars::t_calendar_entry& entry,
                   const caldav_sync::t_leash& leash, int seconds_per_recurrence)
{
    t_fetch result;
    try {
        const std::string address = feed_address(entry.url);
        const auto program = caldav_sync::find_vdirsyncer();
        if (!program)
            throw platform::t_error(caldav_sync::vdirsyncer_missing);
        const std::string work = paths.work(entry);
        std::error_code error;
        fs::create_directories(work, error);
        // One refresh of a feed at a time: the work folder is its lock.
        platform::t_folder_lock lock;
        if (lock.acquire(work) != platform::t_folder_lock::t_result::held)
            throw platform::t_error("another refresh of it is running");
        // Both folders are renewed together: the status records what was synced before, and beside
        // an empty items/ an old one would make the missing files look deleted.
        make_fresh(work + "items");
        make_fresh(work + "status");
        platform::write_file_atomically(work + "vdirsyncer.conf", vdirsyncer_feed_config(address));
        // vdirsyncer wants a pair discovered before it will sync it, and the status that discovery
        // leaves was just cleared.
        for (const char* verb : {"discover", "sync"}) {
            const caldav_sync::t_run_end end = run_step(*program, work, verb, leash);
            if (!end.ok())
                throw platform::t_error(caldav_sync::failure_text(end, std::nullopt, leash));
        }
        // Read while the items are still in the work folder: if this throws, put_in_place is not
        // reached.
        const calendars::t_copy_reading reading =
            calendars::read_copy(work + "items/", platform::now(), seconds_per_recurrence);
        put_in_place(work + "items/", paths.copy(entry));
        result.ok = true;
        result.events = static_cast<long long>(reading.events.size());
    } catch (const platform::t_error& e) {
        result.failure = e.what();
    }
    return result;
}

}  // namespace tool
