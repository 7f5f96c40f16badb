// quillmer.cal: what it holds, what a hand-edited or damaged file gives, the
// names a new calendar may have, its folder and its colour.
#include <gtest/gtest.h>

#include "calendars/calendar_config.h"
#include "calendars/calendar_store.h"
#include "messages/temp_folder.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace {

using namespace calendars;

// A fully filled entry for the tests below to copy and alter. The kind is not set here, so the
// subscription the first test reads back is the default of t_calendar_entry.
t_calendar_entry holidays()
{
    t_calendar_entry c;
    c.name = "Holidays";
    c.url = "webcal://example.org/h.ics";
    c.folder = "holidays";
    c.rgb = 0x1B7F3B;
    c.shown = false;
    c.reminders = true;
    c.refreshed = "2027-01-05 10:07:00";
    c.refresh_ok = false;
    c.refresh_error = "vdirsyncer: error: File not found";
    c.events = 24;
    return c;
}

TEST(calendar_config, text_read_back_gives_every_field)
{
    t_calendar_config config;
    config.calendars.push_back(holidays());
    // The second entry differs in kind and has no refresh time, so an empty value must come back
    // empty rather than take over the first section's.
    t_calendar_entry server = holidays();
    server.name = "Team";
    server.folder = "team";
    server.kind = t_kind::server;
    server.refreshed.clear();
    config.calendars.push_back(server);

    const t_calendar_config back = parse_config(config_text(config));
    ASSERT_EQ(back.calendars.size(), 2u);
    const t_calendar_entry& a = back.calendars[0];
    EXPECT_EQ(a.name, "Holidays");
    EXPECT_EQ(a.kind, t_kind::subscription);
    EXPECT_EQ(a.url, "webcal://example.org/h.ics");
    EXPECT_EQ(a.folder, "holidays");
    EXPECT_EQ(a.rgb, 0x1B7F3Bu);
    EXPECT_FALSE(a.shown);
    EXPECT_TRUE(a.reminders);
    EXPECT_EQ(a.refreshed, "2027-01-05 10:07:00");
    EXPECT_FALSE(a.refresh_ok);
    EXPECT_EQ(a.refresh_error, "vdirsyncer: error: File not found");
    EXPECT_EQ(a.events, 24);
    EXPECT_EQ(back.calendars[1].kind, t_kind::server);
    EXPECT_TRUE(back.calendars[1].refreshed.empty());
    // Writing the parsed config again must give the same text, which also covers the fields of the
    // second calendar that are not checked one by one.
    EXPECT_EQ(config_text(back), config_text(config));
}

TEST(calendar_config, a_damaged_file_gives_what_can_be_used)
{
    // Five sections go in and two come out. Names are compared without regard to case, so HOLIDAYS
    // is dropped as a duplicate, while a bad value in a kept section costs only that value. The
    // last section has CRLF line ends and an unknown key, and neither may spoil it.
    const t_calendar_config c = parse_config(
        "garbage before any section\n"
        "[calendar]\nname=Holidays\nfolder=../../etc\ncolour=red\nshown=maybe\n"
        "[calendar]\nname=HOLIDAYS\nfolder=other\n"        // the same name again
        "[calendar]\nfolder=nameless\n"                    // no name
        "[calendar]\nname=Messages\nfolder=own\n"          // the own messages' name
        "[calendar]\r\nname=Club\r\nfolder=holidays\r\nevents=-3\r\nunknown=1\r\n");
    ASSERT_EQ(c.calendars.size(), 2u);
    EXPECT_EQ(c.calendars[0].name, "Holidays");
    EXPECT_EQ(c.calendars[0].folder, "holidays") << "a folder that leaves quillmer.calendars/ is made again";
    // "red" is not in the #RRGGBB form, so the colour falls back to 0; likewise "maybe" below
    // counts as not shown.
    EXPECT_EQ(c.calendars[0].rgb, 0u);
    EXPECT_FALSE(c.calendars[0].shown);
    EXPECT_EQ(c.calendars[1].name, "Club");
    // The first calendar got "holidays" by repair, not from its own line, yet it already counts as
    // taken when Club asks for it.
    EXPECT_EQ(c.calendars[1].folder, "club") << "a folder another calendar has is not shared";
    EXPECT_EQ(c.calendars[1].events, 0);
}

TEST(calendar_config, new_names)
{
    t_calendar_config config;
    config.calendars.push_back(holidays());
    // "holidays" clashes with the existing "Holidays" despite its case, and "Messages" and "ALL"
    // are refused though no calendar here has them. Letters outside ASCII are allowed.
    const struct {
        const char* name;
        bool ok;
    } rows[] = {
        {"School terms", true}, {"holidays", false}, {"", false}, {" padded", false}, {"Messages", false},
        {"ALL", false},         {"tab\there", false}, {"Fête", true},
    };
    for (const auto& row : rows) {
        if (row.ok)
            EXPECT_NO_THROW(check_new_name(config, row.name)) << row.name;
        else
            EXPECT_THROW(check_new_name(config, row.name), platform::t_error) << row.name;
    }
    EXPECT_THROW(check_new_name(config, std::string(max_name_length + 1, 'x')), platform::t_error);
}

TEST(calendar_config, folders_and_colours)
{
    t_calendar_config config;
    config.calendars.push_back(holidays());
    // The plain name is taken by the entry above, so a number is added.
    EXPECT_EQ(new_folder_name(config, "Holidays"), "holidays-2");
    // A run of other characters becomes one dash, and none is left at the end: " (" gives one and
    // ")" gives nothing.
    EXPECT_EQ(new_folder_name(config, "Public Holidays (DE)"), "public-holidays-de");
    // Nothing usable remains of the name, so a fixed word stands in and the folder cannot climb
    // out of its parent.
    EXPECT_EQ(new_folder_name(config, "../.."), "calendar");
    EXPECT_EQ(new_folder_name(config, "Fête"), "f-te");

    EXPECT_EQ(parse_colour("#1b7f3B"), 0x1B7F3Bu);
    for (const char* bad : {"1B7F3B", "#1B7F3", "#1B7F3BA", "#GGGGGG", ""})
        EXPECT_FALSE(parse_colour(bad)) << bad;
    // Leading zeros are kept, so the text has the six digits parse_colour demands.
    EXPECT_EQ(colour_text(0x00838F), "#00838F");
    // The first palette colour is taken: the next calendar gets another.
    const uint32_t second = default_colour(config);
    EXPECT_NE(second, 0x1B7F3Bu);
    config.calendars.push_back(holidays());
    config.calendars.back().rgb = second;
    EXPECT_NE(default_colour(config), second);
}

TEST(calendar_store, changes_are_written_whole_and_locked_against_each_other)
{
    test_support::t_temp_folder folder;
    const t_calendar_paths paths{folder.path()};
    // A folder with no config file yet loads as an empty list, not as an error.
    EXPECT_TRUE(load_config(paths).calendars.empty());
    // The callback's result decides: true writes the changed config, false leaves the file as it
    // was.
    change_config(paths, [](t_calendar_config& c) {
        c.calendars.push_back(holidays());
        return true;
    });
    EXPECT_EQ(load_config(paths).calendars.size(), 1u);
    // A change inside a change finds the lock held and changes nothing.
    change_config(paths, [&](t_calendar_config& c) {
        EXPECT_THROW(change_config(paths, [](t_calendar_config&) { return true; }), platform::t_error);
        // This empties only the copy handed to the callback; as it returns false, the one calendar
        // must still be in the file afterwards.
        c.calendars.clear();
        return false;
    });
    EXPECT_EQ(load_config(paths).calendars.size(), 1u);
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.dat"))) << "the own messages are not touched";
}

}  // namespace
