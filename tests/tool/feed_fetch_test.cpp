// A feed whose server stalls: the fetch is stopped on its leash and the
// copy there was stays. (The other feeds are tested through the command.)
#include <chrono>

#include <gtest/gtest.h>

#include "calendars/calendar_copy.h"
#include "messages/temp_folder.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "tool/feed_fetch.h"
#include "calendars/feed_server.h"

namespace {

// Runs a feed fetch against a local test server that stalls, with an earlier copy already on disk,
// and checks that the fetch returns by itself, reports failure, and leaves that copy as it was.
// Control goes through one fetch call, given the calendar's paths, its entry and the leash that
// limits it. Address rewriting is checked separately, with no server or folder.
TEST(feed_fetch, a_stalling_server_is_left_on_the_leash_and_the_copy_stays)
{
    test_support::t_temp_folder served, folder;
    const test_support::t_feed_server server(QUILL_FEED_SERVER, served.path());
    const calendars::t_calendar_paths paths{folder.path()};
    calendars::t_calendar_entry entry;
    entry.name = "Stalls";
    entry.folder = "stalls";
    entry.url = server.url("stall.ics");
    // The item goes straight into this folder, so it has to be there before the write.
    std::filesystem::create_directories(paths.copy(entry));
    const std::string item = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
    platform::write_file_atomically(paths.copy(entry) + "last.ics", item);

    const caldav_sync::t_leash short_leash{caldav_sync::one_gigabyte, 3'000, 20'000};
    const auto started = std::chrono::steady_clock::now();
    const tool::t_fetch fetch = tool::fetch_feed(paths, entry, short_leash);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_FALSE(fetch.ok);
    EXPECT_NE(fetch.failure.find("no progress"), std::string::npos) << fetch.failure;
    EXPECT_EQ(platform::read_whole_file(paths.copy(entry) + "last.ics"), item);
}

TEST(feed_fetch, addresses)
{
    EXPECT_EQ(tool::feed_address("webcal://example.org/h.ics"), "https://example.org/h.ics");
    EXPECT_EQ(tool::feed_address("WEBCAL://example.org/h.ics"), "https://example.org/h.ics");
    EXPECT_EQ(tool::feed_address("http://example.org/h.ics"), "http://example.org/h.ics");
    // Refused in turn: another scheme, no scheme, a blank, a line break, nothing after the scheme.
    for (const char* bad : {"ftp://example.org/h.ics", "example.org/h.ics", "https://a b", "https://a\n[x]", "webcal://"})
        EXPECT_THROW(tool::feed_address(bad), platform::t_error) << bad;
}

}  // namespace
