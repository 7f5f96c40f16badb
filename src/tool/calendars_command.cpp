/*
 * Runs the calendars command: sorts its words into options, settles the program folder, and acts
 * on the verb, or lists the calendars when there is none. The calendars stand in a config that is
 * loaded for reading and changed through change_config, whose callback works on the config it is
 * given and not on an earlier copy, since another process may have changed it meanwhile. Feeds are
 * fetched outside that callback, so a finished copy can turn out to have no calendar; it is then
 * removed. Wrong usage and failures are raised, and run_reporting_errors turns them into a message
 * and a status.
 */
#include "tool/calendars_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>

#include "calendars/calendar_store.h"
#include "messages/folder_messages.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/program_folder.h"
#include "tool/command_errors.h"
#include "tool/commands.h"
#include "tool/feed_fetch.h"

namespace tool {

namespace {

using calendars::t_calendar_config;
using calendars::t_calendar_entry;
using calendars::t_calendar_paths;

// Printed before the folder is looked up, so --help also works with a --folder that does not
// exist.
constexpr const char* calendars_help =
    "Usage: quillmere-messages [--folder DIR] calendars\n"
    "       quillmere-messages [--folder DIR] calendars subscribe URL --name NAME [--colour '#RRGGBB']\n"
    "       quillmere-messages [--folder DIR] calendars refresh [NAME]\n"
    "       quillmere-messages [--folder DIR] calendars remove|show|hide NAME\n"
    "       quillmere-messages [--folder DIR] calendars colour NAME '#RRGGBB'\n"
    "\n"
    "The calendars Quillmere shows beside its own messages, each in its colour. Plain\n"
    "calendars lists them, one a line, tab-separated: name, kind, colour, shown or\n"
    "hidden, events, the last refresh and its result.\n"
    "\n"
    "  subscribe URL   a published feed (webcal://, https:// or http://), fetched at\n"
    "                  once through vdirsyncer and checked to be iCalendar; --name is\n"
    "                  new, --colour defaults to a colour no calendar has yet\n"
    "  refresh [NAME]  fetches every feed, or the one named; a feed that cannot be\n"
    "                  fetched or read keeps its last copy, and the exit status is 1\n"
    "  remove NAME     the calendar and its copy\n"
    "  show, hide      whether the calendar is drawn\n"
    "  colour          its colour\n"
    "\n"
    "Quillmere refreshes the feeds itself when it starts and every hour, and follows\n"
    "these changes while it runs. The own messages are never changed by any of this.\n";

// An unset option was not given, which is not the same as one given as empty text: --name '' is
// set here and goes on to check_new_name.
struct t_calendars_options {
    std::optional<std::string> folder;
    std::vector<std::string> words;  // the verb and its operands
    std::optional<std::string> name;
    std::optional<std::string> colour;
    bool help = false;
};

// Sorts the arguments in one pass. Options may stand before, between or after the words, and of an
// option given twice the last value holds. Only the first "calendars" is dropped as the command,
// so a calendar of that name can still be an operand: calendars remove calendars leaves the words
// remove and calendars.
t_calendars_options parse_calendars(const std::vector<std::string>& args)
{
    t_calendars_options o;
    bool command_seen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "calendars" && !command_seen)
            command_seen = true;
        else if (a == "--folder")
            o.folder = option_value(args, i);
        else if (a == "--name")
            o.name = option_value(args, i);
        else if (a == "--colour" || a == "--color")
            o.colour = option_value(args, i);
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (!a.empty() && a[0] == '-' && a != "-" && a.rfind("#", 0) != 0)
            throw t_usage_error{"unknown option " + a};
        else
            o.words.push_back(a);
    }
    return o;
}

// Gives the folder with a trailing "/", so that /data/q and /data/q/ become the same paths. An
// empty folder or one that is no directory raises t_error, which names --folder's value as it was
// typed.
t_calendar_paths paths_of(const t_calendars_options& o)
{
    std::string folder = o.folder ? *o.folder : platform::program_folder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // This overload does not throw: a folder that cannot be looked at gives false, and so the same
    // error as a missing one.
    std::error_code ignored;
    if (folder.empty() || !std::filesystem::is_directory(folder, ignored))
        throw platform::t_error("no such folder: " + (o.folder ? *o.folder : folder));
    return {folder};
}

// count includes the verb, which is words[0]: remove NAME is 2, colour NAME '#RRGGBB' is 3. Too
// few and too many words give the same usage text.
void expect_words(const t_calendars_options& o, size_t count, const char* usage)
{
    if (o.words.size() != count)
        throw t_usage_error{std::string("calendars ") + usage};
}

int run_list(const t_calendar_paths& paths, std::ostream& out)
{
    const messages::t_folder_messages own = messages::read_folder_messages({paths.folder});
    const int messages = own.reading.mess_list.count();
    // The own messages' line is written apart from the loop and has to keep its six columns: "-"
    // fills the place of the colour, and the last column stands where the others have their
    // refresh words.
    out << calendars::own_calendar_name << "\town\t-\tshown\t" << messages << (messages == 1 ? " message" : " messages")
        << "\tkept by Quillmere\n";
    for (const t_calendar_entry& c : calendars::load_config(paths).calendars)
        out << c.name << "\t" << calendars::kind_word(c.kind) << "\t" << calendars::colour_text(c.rgb) << "\t"
            << (c.shown ? "shown" : "hidden") << "\t" << c.events << (c.events == 1 ? " event" : " events") << "\t"
            << calendars::refresh_words(c) << "\n";
    return exit_ok;
}

// Changes the named calendar under the lock; raises when there is none.
void change_one(const t_calendar_paths& paths, const std::string& name,
                const std::function<void(t_calendar_entry&)>& change)
{
    calendars::change_config(paths, [&](t_calendar_config& config) {
        // find gives null for an unknown name. Raising then leaves the callback before change has
        // run, so no entry is altered.
        t_calendar_entry* c = config.find(name);
        if (c == nullptr)
            throw platform::t_error("there is no calendar named \"" + name + "\" (quillmere-messages calendars lists them)");
        change(*c);
        return true;
    });
}

// Records a refresh's outcome; a calendar removed meanwhile loses its new copy.
void record(const t_calendar_paths& paths, const t_calendar_entry& entry, const t_fetch& fetch)
{
    bool gone = false;
    calendars::change_config(paths, [&](t_calendar_config& config) {
        t_calendar_entry* c = config.find(entry.name);
        // The name alone does not prove that this is the calendar that was fetched: it may have
        // been removed and another one added under its name during the fetch. The folder has to
        // match too, or the outcome would land in the wrong entry.
        gone = c == nullptr || c->folder != entry.folder;
        if (gone)
            return false;
        // Set after a failed fetch as well, so this is the time of the last attempt. The number of
        // events changes only on success: an entry with 12 events whose fetch fails keeps its 12,
        // beside the new time and the failure's text.
        c->refreshed = calendars::refreshed_text(platform::now());
        c->refresh_ok = fetch.ok;
        c->refresh_error = fetch.ok ? std::string() : fetch.failure;
        if (fetch.ok)
            c->events = fetch.events;
        return true;
    });
    if (gone)
        calendars::remove_copy(paths, entry);
}

// Fetches first and enters the calendar last, so a feed that cannot be fetched gets no entry. Both
// a failed fetch and a t_error while entering the calendar remove the copy again.
int run_subscribe(const t_calendars_options& o, const t_calendar_paths& paths, std::ostream& out, std::ostream& err)
{
    expect_words(o, 2, "subscribe needs the feed's URL");
    if (!o.name)
        throw t_usage_error{"calendars subscribe needs --name NAME"};
    const std::string& url = o.words[1];
    feed_address(url);
    std::optional<uint32_t> colour;
    // Assigns and tests in one step. Without --colour the left side is false, colour stays empty,
    // and default_colour chooses one further down.
    if (o.colour && !(colour = calendars::parse_colour(*o.colour)))
        throw t_usage_error{"--colour " + *o.colour + ": not a colour of the form #RRGGBB"};

    // A reading from before the fetch: it refuses a taken name without a needless fetch, and the
    // folder name and default colour are chosen from it. The config is not locked while the feed
    // is fetched.
    t_calendar_config config = calendars::load_config(paths);
    calendars::check_new_name(config, *o.name);
    t_calendar_entry entry;
    entry.name = *o.name;
    entry.url = url;
    entry.folder = calendars::new_folder_name(config, entry.name);
    entry.rgb = colour ? *colour : calendars::default_colour(config);
    const t_fetch fetch = fetch_feed(paths, entry);
    if (!fetch.ok) {
        calendars::remove_copy(paths, entry);
        err << program_name << ": " << url << ": not subscribed: " << fetch.failure << "\n";
        return exit_error;
    }
    entry.refreshed = calendars::refreshed_text(platform::now());
    entry.refresh_ok = true;
    entry.events = fetch.events;
    try {
        // The name is checked a second time, now on the config as it stands, because another run
        // may have taken it during the fetch.
        calendars::change_config(paths, [&](t_calendar_config& now) {
            calendars::check_new_name(now, entry.name);
            now.calendars.push_back(entry);
            return true;
        });
    } catch (const platform::t_error&) {
        calendars::remove_copy(paths, entry);
        throw;
    }
    out << "Subscribed to " << url << " as \"" << entry.name << "\" (" << calendars::colour_text(entry.rgb) << "): "
        << fetch.events << (fetch.events == 1 ? " event" : " events") << " in the years shown.\n";
    return exit_ok;
}

// Works on copies of the entries from one reading of the config and records each outcome as soon
// as its fetch ends. A fetch that reports failure does not stop the rest: of three feeds with one
// failing, two are told on out, one on err, and the status is 1. With no feeds nothing is printed
// and the status is 0.
int run_refresh(const t_calendars_options& o, const t_calendar_paths& paths, std::ostream& out, std::ostream& err)
{
    if (o.words.size() > 2)
        throw t_usage_error{"calendars refresh takes at most one NAME"};
    const t_calendar_config config = calendars::load_config(paths);
    std::vector<t_calendar_entry> feeds;
    if (o.words.size() == 2) {
        const t_calendar_entry* c = config.find(o.words[1]);
        if (c == nullptr)
            throw platform::t_error("there is no calendar named \"" + o.words[1] + "\"");
        // Only a subscription is fetched here. Asked for by name, a calendar of another kind is an
        // error; without a name it is passed over in silence.
        if (c->kind != calendars::t_kind::subscription)
            throw platform::t_error(c->name + ": a calendar of the sync's server, brought by the sync");
        feeds.push_back(*c);
    } else {
        for (const t_calendar_entry& c : config.calendars)
            if (c.kind == calendars::t_kind::subscription)
                feeds.push_back(c);
    }
    int failed = 0;
    for (const t_calendar_entry& c : feeds) {
        const t_fetch fetch = fetch_feed(paths, c);
        record(paths, c, fetch);
        if (fetch.ok) {
            out << c.name << ": " << fetch.events << (fetch.events == 1 ? " event" : " events") << "\n";
        } else {
            ++failed;
            err << program_name << ": " << c.name << " (" << c.url << ") could not be refreshed: " << fetch.failure
                << "; the last copy is kept\n";
        }
    }
    return failed > 0 ? exit_error : exit_ok;
}

int run_remove(const t_calendars_options& o, const t_calendar_paths& paths, std::ostream& out)
{
    expect_words(o, 2, "remove needs the calendar's NAME");
    t_calendar_entry removed;
    calendars::change_config(paths, [&](t_calendar_config& config) {
        t_calendar_entry* c = config.find(o.words[1]);
        if (c == nullptr)
            throw platform::t_error("there is no calendar named \"" + o.words[1] + "\"");
        // Copied before the erase, after which c points at the next entry or past the end.
        removed = *c;
        // c points into the vector, so its distance from data() is its index: 2 for the third
        // entry.
        config.calendars.erase(config.calendars.begin() + (c - config.calendars.data()));
        return true;
    });
    // The copy goes after the entry, so the config does not name a calendar whose copy is already
    // gone. If the change raises, the copy is still there.
    calendars::remove_copy(paths, removed);
    out << "Removed \"" << removed.name << "\" and its copy.\n";
    return exit_ok;
}

}  // namespace

// Judges by the first word that is not an option. The value of --folder is stepped over, so that a
// folder called calendars is not taken for the command: --folder calendars list gives false,
// --folder x calendars gives true.
bool is_calendars_command(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--folder") {
            ++i;
            continue;
        }
        if (!args[i].empty() && args[i][0] == '-')
            continue;
        return args[i] == "calendars";
    }
    return false;
}

int run_calendars_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return run_reporting_errors("calendars", err, [&] {
        const t_calendars_options o = parse_calendars(args);
        if (o.help) {
            out << calendars_help;
            return exit_ok;
        }
        const t_calendar_paths paths = paths_of(o);
        const std::string verb = o.words.empty() ? std::string() : o.words[0];
        // The parser takes --name with whatever verb, so a misplaced one is refused here and not
        // dropped in silence.
        if (verb != "subscribe" && (o.name || (o.colour && verb != "colour")))
            throw t_usage_error{"--name and --colour go with subscribe"};
        if (verb.empty())
            return run_list(paths, out);
        if (verb == "subscribe")
            return run_subscribe(o, paths, out, err);
        if (verb == "refresh")
            return run_refresh(o, paths, out, err);
        if (verb == "remove")
            return run_remove(o, paths, out);
        if (verb == "show" || verb == "hide") {
            // The joined text is a temporary that lives until the call ends; expect_words copies
            // it into the error, so the pointer is not kept.
            expect_words(o, 2, (verb + " needs the calendar's NAME").c_str());
            change_one(paths, o.words[1], [&](t_calendar_entry& c) { c.shown = verb == "show"; });
            return exit_ok;
        }
        if (verb == "colour" || verb == "color") {
            expect_words(o, 3, "colour needs the calendar's NAME and '#RRGGBB'");
            // Read before the config is touched, so a wrong colour is a usage error with status 2,
            // also when the name is unknown.
            const auto rgb = calendars::parse_colour(o.words[2]);
            if (!rgb)
                throw t_usage_error{o.words[2] + ": not a colour of the form #RRGGBB"};
            change_one(paths, o.words[1], [&](t_calendar_entry& c) { c.rgb = *rgb; });
            return exit_ok;
        }
        throw t_usage_error{"unknown calendars command " + verb};
    });
}

}  // namespace tool
