// The account's other calendars at setup: a calendar home's PROPFIND answer
// (shaped as radicale gives it) turned into quillmer.cal's server entries,
// and those into vdirsyncer's read-only pairs and back.
#include <filesystem>

#include <gtest/gtest.h>

#include "calendars/calendar_config.h"
#include "calendars/server_entries.h"
#include "messages/temp_folder.h"
#include "platform/text_file.h"
#include "sync/calendar_discovery.h"
#include "sync/read_only_pairs.h"
#include "sync/server_probe.h"
#include "tool/calendar_check.h"
#include "tool/server_calendars.h"

namespace {

using calendars::t_calendar_config;
using calendars::t_calendar_entry;
using calendars::t_kind;

const std::string home = "http://127.0.0.1:5232/phoebe/";

std::string response(const std::string& href, const std::string& props, const std::string& missing = "")
{
    std::string out = "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + props +
                      "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat>";
    if (!missing.empty())
        out += "<d:propstat><d:prop>" + missing + "</d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>";
    return out + "</d:response>";
}

const std::string calendar_type = "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype>";
std::string components(const char* name)
{
    return std::string("<c:supported-calendar-component-set><c:comp name=\"") + name +
           "\"/></c:supported-calendar-component-set>";
}

// The home, the messages' own calendar, and beside it: one with a name and
// Apple's colour, one with neither (its colour's propstat a 404), a list of
// tasks, an address book, and one of a name used by a subscription.
const std::string home_answer =
    "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\" "
    "xmlns:i=\"http://apple.com/ns/ical/\">" +
    response("/phoebe/", "<d:resourcetype><d:collection/></d:resourcetype>") +
    response("/phoebe/quill/", calendar_type + "<d:displayname>Quillmere</d:displayname>" + components("VEVENT")) +
    response("/phoebe/family/", calendar_type + "<d:displayname>Family</d:displayname>" + components("VEVENT") +
                                    "<i:calendar-color>#C81E64FF</i:calendar-color>") +
    response("/phoebe/work%20shifts/", calendar_type + components("VEVENT"), "<i:calendar-color/><d:displayname/>") +
    response("/phoebe/tasks/", calendar_type + "<d:displayname>Tasks</d:displayname>" + components("VTODO")) +
    response("/phoebe/contacts/", "<d:resourcetype><d:collection/><card:addressbook xmlns:card=\"urn:ietf:params:xml:ns:carddav\"/>"
                                  "</d:resourcetype><d:displayname>Contacts</d:displayname>") +
    response("http://127.0.0.1:5232/phoebe/holidays/", calendar_type + "<d:displayname>Holidays</d:displayname>") +
    "</d:multistatus>";

std::vector<tool::t_listed_calendar> listed()
{
    const auto answer = caldav_sync::parse_multistatus(home_answer);
    EXPECT_TRUE(answer.has_value());
    return tool::other_calendars(home, answer.value_or(std::vector<caldav_sync::t_dav_resource>{}),
                                 home + "quill");
}

t_calendar_entry subscription(const std::string& name, uint32_t rgb)
{
    t_calendar_entry c;
    c.name = name;
    c.url = "https://feeds.example/" + name + ".ics";
    c.folder = calendars::new_folder_name({}, name);
    c.rgb = rgb;
    return c;
}

TEST(server_calendars, the_home_listing_gives_the_other_calendars_of_events)
{
    const std::vector<tool::t_listed_calendar> found = listed();
    ASSERT_EQ(found.size(), 3u);
    // The chosen calendar (given without its slash), the tasks and the address book are left out.
    EXPECT_EQ(found[0].url, home + "family/");
    EXPECT_EQ(found[0].name, "Family");
    EXPECT_EQ(found[0].colour, "#C81E64FF");
    EXPECT_EQ(found[1].url, home + "work%20shifts/");
    EXPECT_EQ(found[1].name, "work shifts");  // no display name: the last segment, decoded
    EXPECT_EQ(found[1].colour, "");
    EXPECT_EQ(found[2].name, "Holidays");  // a whole URL as href; no component set counts as events
}

TEST(server_calendars, a_first_setup_adds_them_with_the_servers_names_and_colours)
{
    t_calendar_config config;
    config.calendars.push_back(subscription("Holidays", 0x1B7F3B));  // the palette's first colour
    const calendars::t_server_change change =
        calendars::take_server_calendars(config, tool::server_calendars_of(listed()));
    ASSERT_EQ(change.added.size(), 3u);
    EXPECT_TRUE(change.removed.empty());
    ASSERT_EQ(config.calendars.size(), 4u);
    EXPECT_EQ(config.calendars[0].kind, t_kind::subscription);
    const t_calendar_entry& family = config.calendars[1];
    EXPECT_EQ(family.kind, t_kind::server);
    EXPECT_EQ(family.name, "Family");
    EXPECT_EQ(family.rgb, 0xC81E64u);
    EXPECT_TRUE(family.shown);
    EXPECT_FALSE(family.reminders);
    // Without a colour of the server's, a palette colour no calendar has.
    const t_calendar_entry& work = config.calendars[2];
    EXPECT_EQ(work.name, "work shifts");
    EXPECT_EQ(work.folder, "work-shifts");
    EXPECT_NE(work.rgb, 0x1B7F3Bu);
    // A name a subscription has already is made unique.
    EXPECT_EQ(config.calendars[3].name, "Holidays (2)");
    EXPECT_NE(config.calendars[3].folder, config.calendars[0].folder);
    // What the file keeps reads back the same.
    const t_calendar_config again = calendars::parse_config(calendars::config_text(config));
    ASSERT_EQ(again.calendars.size(), 4u);
    EXPECT_EQ(again.calendars[3].kind, t_kind::server);
    EXPECT_EQ(again.calendars[3].url, home + "holidays/");
}

TEST(server_calendars, a_setup_again_keeps_the_users_choices_and_drops_what_the_server_lost)
{
    t_calendar_config config;
    calendars::take_server_calendars(config, tool::server_calendars_of(listed()));
    t_calendar_entry* family = config.find("Family");
    ASSERT_NE(family, nullptr);
    family->rgb = 0x204080;
    family->shown = false;
    family->reminders = true;
    config.calendars.push_back(subscription("School", 0x00838F));

    // The server lost "work shifts"; Family's URL comes without its slash now.
    std::vector<calendars::t_server_calendar> found = tool::server_calendars_of(listed());
    found.erase(found.begin() + 1);
    found[0].url.pop_back();
    const calendars::t_server_change change = calendars::take_server_calendars(config, found);
    EXPECT_TRUE(change.added.empty());
    ASSERT_EQ(change.removed.size(), 1u);
    EXPECT_EQ(change.removed[0].name, "work shifts");
    family = config.find("Family");
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(family->rgb, 0x204080u);
    EXPECT_FALSE(family->shown);
    EXPECT_TRUE(family->reminders);
    EXPECT_NE(config.find("School"), nullptr);

    // The sync turned off: every server entry goes, the subscription stays.
    const std::vector<t_calendar_entry> dropped = calendars::drop_server_calendars(config);
    EXPECT_EQ(dropped.size(), 2u);
    ASSERT_EQ(config.calendars.size(), 1u);
    EXPECT_EQ(config.calendars[0].name, "School");
}

TEST(server_calendars, colours_and_names_of_the_server)
{
    const struct {
        const char* text;
        std::optional<uint32_t> rgb;
    } colours[] = {{"#C81E64FF", 0xC81E64}, {"#c81e64", 0xC81E64}, {"#C81E6", std::nullopt},
                   {"C81E64FF", std::nullopt}, {"red", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : colours)
        EXPECT_EQ(calendars::server_colour(c.text), c.rgb) << c.text;

    t_calendar_config config;
    const std::string long_name = std::string(58, 'a') + "\xC3\xA9\xC3\xA9";  // 62 bytes, é at the cut
    const struct {
        std::string server;
        std::string name;
    } names[] = {{" Team\tRota\n", "Team Rota"},
                 {"Messages", "Messages (2)"},
                 {"all", "all (2)"},
                 {"\x01\x02", "Calendar"},
                 {long_name, std::string(58, 'a') + "\xC3\xA9"}};
    for (const auto& n : names)
        EXPECT_EQ(calendars::server_calendar_name(config, n.server), n.name) << n.server;
}

TEST(server_calendars, the_pairs_are_written_and_read_back_and_the_account_stays_the_messages)
{
    t_calendar_config config;
    calendars::take_server_calendars(config, tool::server_calendars_of(listed()));
    const std::vector<caldav_sync::t_read_only_calendar> pairs = tool::read_only_of(config);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].id, "work-shifts");
    EXPECT_EQ(pairs[1].copy, "../quillmer.calendars/work-shifts/");

    const std::string text =
        caldav_sync::vdirsyncer_config(home + "quill/", "phoebe", {"pass", "show", "dav"}, pairs);
    EXPECT_NE(text.find("[pair quillmere_cal_work_shifts]"), std::string::npos);
    EXPECT_NE(text.find("read_only = true"), std::string::npos);
    EXPECT_NE(text.find("conflict_resolution = \"a wins\""), std::string::npos);
    const std::vector<caldav_sync::t_read_only_calendar> back = caldav_sync::read_only_calendars(text);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].id, pairs[i].id);
        EXPECT_EQ(back[i].url, pairs[i].url);
        EXPECT_EQ(back[i].copy, pairs[i].copy);
    }
    // The other storages' URLs come later in the file: the account read is still the messages' calendar.
    const auto account = caldav_sync::read_account(text);
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->url, home + "quill/");
    EXPECT_EQ(account->password_command, (std::vector<std::string>{"pass", "show", "dav"}));

    // Only a pair whose copy's folder is there runs (calendars remove took the other's).
    test_support::t_temp_folder folder;
    const caldav_sync::t_sync_paths paths{folder.path()};
    std::filesystem::create_directories(paths.sync_folder());
    std::filesystem::create_directories(folder.path() + "quillmer.calendars/family");
    platform::write_file_atomically(paths.config(), text);
    EXPECT_EQ(caldav_sync::present_read_only_pairs(paths), std::vector<std::string>{"quillmere_cal_family"});
    const std::vector<std::string> args =
        caldav_sync::read_only_arguments(paths, "sync", caldav_sync::present_read_only_pairs(paths));
    EXPECT_EQ(args, (std::vector<std::string>{"-c", paths.config(), "sync", "--force-delete", "quillmere_cal_family"}));
}

}  // namespace
