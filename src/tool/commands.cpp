/*
 * Picks the command out of the arguments and runs list, find, export and import; sync, calendars,
 * due and add are offered the arguments first and have their own entry points. The four go through
 * parse into one t_options, which is checked against the command's options and handed to its run
 * function. The reading commands take the message file as it stands, with a warning while the
 * program runs on the folder. Import holds the program lock, works out its plan before the first
 * write, then writes repeating messages, messages and log in that order.
 */
#include "tool/commands.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>

#include "calendar/block_time.h"
#include "ical/ical_export.h"
#include "ical/ical_import.h"
#include "ical/import_merge.h"
#include "ical/text_forms.h"
#include "messages/activity_log.h"
#include "messages/block_messages.h"
#include "messages/folder_messages.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "messages/save_notices.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "platform/program_lock.h"
#include "platform/text_file.h"
#include "series/imported_series.h"
#include "session/ical_transfer.h"
#include "settings/settings_file.h"
#include "settings/version.h"
#include "tool/add_command.h"
#include "tool/block_words.h"
#include "tool/calendar_choice.h"
#include "tool/calendars_command.h"
#include "tool/command_errors.h"
#include "tool/command_folder.h"
#include "tool/due_command.h"
#include "tool/import_series.h"
#include "tool/series_listing.h"
#include "tool/sync_command.h"

namespace tool {

namespace {


// The text says the folder is "named below": run_tool prints platform::folder_in_use_text()
// straight after the help, so the two belong together. This help also serves when the command is
// missing or unknown.
constexpr const char* overview_help =
    "Usage: quillmere-messages [--folder DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Lists, finds, exports and imports the messages of a Quillmere program folder:\n"
    "this copy's folder (named below), or DIR.\n"
    "\n"
    "Commands:\n"
    "  list [--from DATE] [--to DATE] [--format tsv] [--calendar NAME|all] [--history]\n"
    "                                                  the messages in time order\n"
    "  find TEXT [--from DATE] [--to DATE] [--format tsv] [--calendar NAME|all]\n"
    "                                                  the messages holding TEXT, ignoring case\n"
    "  list --series                                   the repeating messages and their rules\n"
    "  add WHEN TEXT [--repeat daily|weekly|monthly|yearly] ...\n"
    "                                                  a message, or a repeating one\n"
    "  export FILE.ics                                 every message as an iCalendar event\n"
    "  import FILE.ics [--dry-run] [--expand] [--from DATE] [--to DATE]\n"
    "                                                  the events of an iCalendar file as messages,\n"
    "                                                  a recurring one as a repeating message\n"
    "  sync [--setup URL ... | --off]                  two-way sync with a CalDAV server\n"
    "  due [--within MINUTES]                          the messages whose reminder falls due soon\n"
    "  calendars [subscribe URL --name NAME | refresh | remove | show | hide | colour]\n"
    "                                                  the calendars shown beside the messages\n"
    "\n"
    "'quillmere-messages COMMAND --help' tells more; --version shows the version.\n"
    "Exit status: 0 done, 1 error, 2 wrong usage.\n";

// The date bounds, the marks and the choice of texts told here are carried out in run_list, so a
// change there needs one here.
constexpr const char* list_help =
    "Usage: quillmere-messages [--folder DIR] list [--from DATE] [--to DATE] [--format tsv]\n"
    "                                              [--calendar NAME|all] [--history | --series]\n"
    "\n"
    "Shows the messages in time order of their blocks' starts, one a line: the block\n"
    "in words (\"Tue 23 Mar 2027 10:00\", \"Mar 2027\", \"2027\") and the text.\n"
    "A block's message is the text entered there last, as the window shows it.\n"
    "Repeating messages show at each occurrence from now to the end of the third year\n"
    "after this one, unless --from or --to say otherwise.\n"
    "\n"
    "  --from DATE    only blocks that end after the start of DATE (YYYY-MM-DD)\n"
    "  --to DATE      only blocks that begin before the end of DATE\n"
    "  --format tsv   tab-separated columns: year, month, day, hour, quarter-hour\n"
    "                 (the start minute) as in the message file, -1 for unset, then the text\n"
    "                 with its LF, TAB and backslash as \\n, \\t and \\\\\n"
    "  --calendar NAME  the events of another calendar (quillmere-messages calendars\n"
    "                 lists them) instead of the messages; all: the messages and every\n"
    "                 calendar, each other calendar's text after its [name]\n"
    "  --history      every text the message file keeps for a block, oldest first;\n"
    "                 those that are no longer the block's message are marked\n"
    "                 \"(older)\" (with --format tsv: a column \"older\" or \"message\"\n"
    "                 before the text)\n"
    "  --series       each repeating message instead: its first block and text, then its\n"
    "                 rule in words (\"Every week on Monday and Thursday, until 30 Jun 2027\")\n"
    "\n"
    "While Quillmere runs on the folder, this shows the file as its last save left it.\n";

constexpr const char* find_help =
    "Usage: quillmere-messages [--folder DIR] find TEXT [--from DATE] [--to DATE] [--format tsv] [--history]\n"
    "\n"
    "Shows, as list does, the messages whose text holds TEXT, ignoring case.\n"
    "--calendar NAME or --calendar all searches other calendars as list reads them.\n";

constexpr const char* export_help =
    "Usage: quillmere-messages [--folder DIR] export FILE.ics\n"
    "\n"
    "Writes each block's message, in the order of the message file, as a VEVENT: a year,\n"
    "month or day as an all-day event spanning it, an hour or quarter-hour as a timed\n"
    "event of that length in local time. Older texts of a block, which the message\n"
    "file keeps as its history, are left out. An import of the file brings every\n"
    "message back exactly, once. Each repeating message is one recurring event\n"
    "(RRULE), with EXDATE for the occurrences left out and a RECURRENCE-ID event for\n"
    "each that has a text of its own.\n";

constexpr const char* import_help =
    "Usage: quillmere-messages [--folder DIR] import FILE.ics [--dry-run] [--expand]\n"
    "                                                       [--from DATE] [--to DATE]\n"
    "\n"
    "Adds a message for each event that starts in a block that has not begun: an\n"
    "all-day event on its day (or its month or year when it spans exactly that), a\n"
    "timed event on its hour, or on its quarter-hour when it does not start on the\n"
    "hour, in local time. Messages already present are not added again.\n"
    "\n"
    "A recurring event becomes one repeating message (in quillmer.ser) when its rule\n"
    "is one a repeating message holds (every N days, weeks on chosen weekdays, months\n"
    "on the same day or weekday of the month, years; until a day, a count or for\n"
    "ever), it starts on a month, day, hour or quarter-hour, and its occurrences fall\n"
    "on the blocks the repeating message gives them. It keeps its start, also when\n"
    "that has begun; its left-out occurrences stay left out, an occurrence with its\n"
    "own text keeps it, and one moved to another block is left out and added there\n"
    "as a message. A repeating message of the same UID already in the folder is left\n"
    "as it is. Any other recurring event gives one message per occurrence in this\n"
    "year and the three after it.\n"
    "\n"
    "  --dry-run      list what would be added, as list does, and change nothing\n"
    "  --expand       every recurring event as one message per occurrence instead\n"
    "  --from DATE    only blocks that begin on or after the start of DATE (YYYY-MM-DD)\n"
    "  --to DATE      only blocks that end by the end of DATE\n"
    "                 (with --from or --to recurring events give messages, as with --expand)\n"
    "\n"
    "Events of the file that land on one block give one message joining their texts\n"
    "with \"; \" in start order, after the block's message (at most 20 texts a block).\n"
    "\n"
    "Quillmere must be closed while the import runs. Each added message and repeating\n"
    "message is written to quillmer.log as an entry in the window is.\n";

// A warning only: the command goes on with the file as it is.
constexpr const char* text_running_read =
    "Quillmere is running on this folder: this is the message file as its last save left it "
    "(messages entered since then are not in it).";
// A refusal: run_import ends with status 1 before it has read the message file.
constexpr const char* text_running_import =
    "Quillmere is running on this folder: close Quillmere first, then import again. Nothing was changed.";

// The parsed command line of list, find, export and import. An unset optional means that the
// option was not given, and the run functions ask for that before they use a value.
struct t_options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> folder;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> format;
    std::optional<std::string> calendar;
    bool dry_run = false;
    bool expand = false;
    bool series = false;
    bool history = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> given;  // the command's options, as typed
};

// The options each command takes besides --folder and --help.
struct t_command_options {
    const char* command;
    std::vector<std::string> options;
};
// The spellings have to be those parse puts into given, as they are compared as text. A new
// command needs a row here, since without one expect_own_options lets its options pass.
const std::vector<t_command_options> command_options = {
    {"list", {"--from", "--to", "--format", "--calendar", "--history", "--series"}},
    {"find", {"--from", "--to", "--format", "--calendar", "--history"}},
    {"export", {}},
    {"import", {"--dry-run", "--expand", "--from", "--to"}},
};

// Refuses what parse knows but this command does not take: export --from 2027-03-01 gets through
// parse and ends here with "export takes no option --from". A command without a row passes, and
// run_tool then refuses it as unknown.
void expect_own_options(const t_options& o)
{
    for (const t_command_options& c : command_options) {
        if (o.command != c.command)
            continue;
        for (const std::string& given : o.given)
            if (std::find(c.options.begin(), c.options.end(), given) == c.options.end())
                throw t_usage_error{o.command + " takes no option " + given};
    }
}

// Sorts the arguments without regard to which command it is: the first word is the command, the
// later ones are its operands, and options may stand between them. Dates and the format are kept
// as typed, for the run functions to check. Of an option given twice the last value holds.
t_options parse(const std::vector<std::string>& args)
{
    t_options o;
    bool operands_only = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" counts as a word, not as an option. After "--" everything does, so find -- -5
        // looks for the text "-5".
        if (operands_only || a.empty() || a[0] != '-' || a == "-") {
            if (o.command.empty())
                o.command = a;
            else
                o.operands.push_back(a);
        } else if (a == "--") {
            operands_only = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--folder") {
            // option_value moves i onto the value, so the loop does not meet it again as a word.
            o.folder = option_value(args, i);
        } else if (a == "--from") {
            o.from = option_value(args, i);
            o.given.push_back(a);
        } else if (a == "--to") {
            o.to = option_value(args, i);
            o.given.push_back(a);
        } else if (a == "--format") {
            o.format = option_value(args, i);
            o.given.push_back(a);
        } else if (a == "--calendar") {
            o.calendar = option_value(args, i);
            o.given.push_back(a);
        } else if (a == "--dry-run") {
            o.dry_run = true;
            o.given.push_back(a);
        } else if (a == "--expand") {
            o.expand = true;
            o.given.push_back(a);
        } else if (a == "--series") {
            o.series = true;
        } else if (a == "--history") {
            o.history = true;
            o.given.push_back(a);
        } else {
            throw t_usage_error{"unknown option " + a};
        }
    }
    return o;
}

// DATE as YYYY-MM-DD, a day of the years 1 to 9999.
platform::t_date_time parse_date(const std::string& text, const char* option)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // Exactly three conversions must succeed: a character left over lands in tail and makes the
    // count 4. So 2027-03-1x, which has the right length and hyphens, is refused. The length keeps
    // out short forms such as 2027-3-1.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3;
    // A date for which encode_date raises falls through to the same usage error as a misshapen
    // one, and so gives status 2 and not 1.
    try {
        if (shaped)
            return platform::encode_date(y, m, d);
    } catch (const platform::t_error&) {
    }
    throw t_usage_error{std::string(option) + " " + text + ": not a date of the form YYYY-MM-DD"};
}

// The command has not been checked when this is called, so an unknown word with --help gives the
// overview, as --help alone does.
const char* help_of(const std::string& command)
{
    if (command == "list")
        return list_help;
    if (command == "find")
        return find_help;
    if (command == "export")
        return export_help;
    if (command == "import")
        return import_help;
    return overview_help;
}

// Too few and too many operands give the same text: find with two words also says "find needs the
// TEXT to find". With a count of 0, what is not used.
void expect_operands(const t_options& o, size_t count, const char* what)
{
    if (o.operands.size() != count)
        throw t_usage_error{o.command + (count == 0 ? " takes no operand" : std::string(" needs ") + what)};
}

messages::t_folder_files folder_of(const t_options& o) { return command_folder(o.folder); }

// Damage does not stop a command: the records counted here were read before it, and the work goes
// on with them. consequence tells what becomes of the rest, which differs between reading and
// importing.
void warn_if_damaged(const messages::t_folder_files& files, const messages::t_folder_messages& m,
                     const char* consequence, std::ostream& err)
{
    if (m.reading.error)
        err << program_name << ": " << files.message_path() << " is damaged (" << *m.reading.error << ") after "
            << m.reading.mess_list.count() << " records: " << consequence << "\n";
}

// --history's mark of a record: plain lines mark the older texts only.
const char* history_mark(bool is_message) { return is_message ? "message" : "older"; }

// list and find: read the file as the last save left it, and say so when
// the program is running on the folder.
messages::t_folder_messages read_for_reading(const messages::t_folder_files& files, std::ostream& err)
{
    // A held lock only leads to a warning here, where run_import refuses. The warnings go to err,
    // so that out carries nothing but the command's own lines, which matters for tsv.
    if (platform::program_is_locked(files.folder, {files.message_path()}))
        err << program_name << ": " << text_running_read << "\n";
    messages::t_folder_messages m = messages::read_folder_messages(files);
    warn_if_damaged(files, m, "the records after the damage are left out", err);
    return m;
}

// Serves both list and find, which differ in their operand and in one filter. It reads the own
// records, adds the occurrences of the repeating messages, lets chosen_records pick the calendars,
// and then walks the result in time order, each filter dropping records on the way.
int run_list(const t_options& o, std::ostream& out, std::ostream& err)
{
    const bool find = o.command == "find";
    expect_operands(o, find ? 1 : 0, "the TEXT to find");
    if (o.format && *o.format != "tsv")
        throw t_usage_error{"--format takes tsv only"};
    // Plain moments rather than optionals: GCC takes an optional built in a
    // conditional for one that may be read unset.
    const platform::t_date_time from = o.from ? parse_date(*o.from, "--from") : 0.0;
    // A day is 1.0, so this is the start of the day after DATE. With --to 2027-03-23 a block that
    // begins on 23 Mar at 23:45 is in, and one that begins on 24 Mar at 00:00 is out.
    const platform::t_date_time to_end = o.to ? parse_date(*o.to, "--to") + 1.0 : 0.0;
    const bool tsv = o.format.has_value();

    const messages::t_folder_files files = folder_of(o);
    if (o.series) {
        if (o.from || o.to || o.format || o.calendar)
            throw t_usage_error{"--series takes no --from, --to, --format or --calendar"};
        list_series(files.folder, out);
        return exit_ok;
    }
    // Not const, because add_occurrences puts its records into this list. That has to happen
    // before chosen_records is handed the list as the own records, or the repeating messages would
    // be missing from the output.
    messages::t_folder_messages m = read_for_reading(files, err);
    // The occurrences of the repeating messages are the own calendar's.
    add_occurrences(files.folder, o.from ? std::optional(from) : std::nullopt,
                    o.to ? std::optional(to_end) : std::nullopt, m.reading.mess_list);
    const messages::t_mess_list list = chosen_records(files.folder, o.calendar, m.reading.mess_list, err);
    // Another calendar may hold several events on a block: only the messages
    // have one text a block, the others their history.
    const std::vector<bool> current = o.calendar ? std::vector<bool>(static_cast<size_t>(list.count()), true)
                                                 : messages::block_message_flags(list);
    // time_order gives positions in list, not records, so the same i finds the record and its flag
    // in current.
    for (int i : time_order(list)) {
        const messages::t_list_itm& r = list[i];
        const bool is_message = current[static_cast<size_t>(i)];
        // The flags were worked out on the whole list, before the filters below. A date bound
        // therefore cannot turn an older text into its block's message.
        if (!is_message && !o.history)
            continue;
        // A block that only touches the bound is out: with --from 2027-03-23 the last hour of 22
        // Mar, which ends at that midnight, is dropped. The block for the whole of March ends
        // later and stays.
        if (o.from && !(block_end_time(r.key()) > from))
            continue;
        // Only the start counts, so with --to 2027-03-23 the block for the whole of March stays,
        // although it ends after that day.
        if (o.to && !(calendar::block_start_time(r.key()) < to_end))
            continue;
        if (find && !ical::contains_ignoring_case(r.mess, o.operands[0]))
            continue;
        // The listing is for reading: 8-bit texts of older files show as
        // Latin-1. tsv gives the bytes as the file holds them.
        out << (tsv ? tsv_line(r.key(), r.mess, o.history ? history_mark(is_message) : nullptr)
                    : list_line(r.key(), ical::utf8_or_latin1(r.mess), o.history ? history_mark(is_message) : nullptr))
            << "\n";
    }
    return exit_ok;
}

using session::messages_count;

void refuse_own_file(const messages::t_folder_files& files, const std::string& path)
{
    session::refuse_own_file(files.folder, path);
}

// Unlike run_list, this adds no occurrences to the list: the repeating messages are handed over as
// series, and adding them here as well would export them twice. It reads as list does, so it also
// works while the program runs, and from a damaged file it writes the records before the damage.
int run_export(const t_options& o, std::ostream& out, std::ostream& err)
{
    expect_operands(o, 1, "the FILE.ics to write");
    const messages::t_folder_files files = folder_of(o);
    const messages::t_folder_messages m = read_for_reading(files, err);
    const std::string& path = o.operands[0];
    // Comes before write_export, so that a path this raises for is not written to.
    refuse_own_file(files, path);
    // Taken once, so that the series and the messages are exported with the same moment.
    const platform::t_date_time now = platform::now();
    size_t series_count = 0;
    // series_count is there for the call to fill; only the summary uses it.
    std::vector<ical::t_component_ptr> series = series_for_export(files.folder, now, series_count);
    const size_t written = session::write_export(path, m.reading.mess_list, now, std::move(series));
    out << session::export_summary(written, series_count, path) << "\n";
    return exit_ok;
}

// What a dry run would add, in time order, as list shows messages.
void list_added(const ical::t_import_plan& plan, std::ostream& out)
{
    for (const std::string& line : session::added_lines(plan))
        out << line << "\n";
}

void print_summary(const ical::t_import_plan& plan, const ical::t_ical_reading& reading, bool dry_run,
                   std::ostream& out)
{
    out << session::import_summary(plan, reading, dry_run);
}

// The order of the steps matters. The .ics file is read, the lock taken, the message file read,
// the series and the plan worked out, and only then is a message written, so a failure before that
// leaves the message file as it was. A dry run takes the same way, lock included, and so shows the
// plan an import would carry out.
int run_import(const t_options& o, std::ostream& out, std::ostream& err)
{
    expect_operands(o, 1, "the FILE.ics to read");
    const messages::t_folder_files files = folder_of(o);
    const std::string& path = o.operands[0];
    ical::t_import_options options;
    options.now = platform::now();
    if (o.from)
        options.from = parse_date(*o.from, "--from");
    // The end of DATE is given as the start of the next day: --to 2027-03-23 gives 24 Mar at
    // 00:00.
    if (o.to)
        options.to_end = parse_date(*o.to, "--to") + 1.0;
    // A series has no dates to keep within: --from and --to ask for copies.
    options.describe_recurring = !o.expand && !o.from && !o.to;
    // Read before the lock is asked for, so a file that raises here ends the command without the
    // folder having been locked.
    ical::t_ical_reading reading = session::read_ical_path(path, options);

    // The lock is held from the reading of the message file to the last log
    // line, so that the program cannot start on the folder in between.
    platform::t_program_lock lock;
    // Only held goes on. Busy is an expected state, told on err with status 1; unavailable means
    // that the locking itself failed, and is raised with the system's text for the error number.
    switch (lock.acquire(files.folder, {files.message_path()})) {
    case platform::t_folder_lock::t_result::held:
        break;
    case platform::t_folder_lock::t_result::busy:
        // With a holder folder the text can say where Quillmere is open; without one it only says
        // that it runs on this folder.
        if (!lock.holder_folder().empty())
            err << program_name << ": " << messages::open_elsewhere_text(files.folder, lock.holder_folder())
                << "\nClose Quillmere there first, then import again. Nothing was changed.\n";
        else
            err << program_name << ": " << text_running_import << "\n";
        return exit_error;
    case platform::t_folder_lock::t_result::unavailable:
        throw platform::t_error(files.folder + ": cannot be locked (" + std::strerror(lock.errno_value()) + ")");
    }

    // Read only once the lock is held, because the plan is built on these records and its bytes
    // become the message file. A message saved between an earlier reading and the lock would be
    // lost by that write.
    const messages::t_folder_messages existing = messages::read_folder_messages(files);
    warn_if_damaged(files, existing, "the part that could not be read is kept as it is, after the new messages",
                    err);
    // Stays empty with --expand, --from or --to. The steps below then get an empty import and need
    // no case of their own.
    series::t_series_import made;
    if (options.describe_recurring) {
        try {
            made = import_series_of(files.folder, reading, options.now);
        } catch (const platform::t_error& e) {
            // Nothing has been written at this point, so the text can say so. It names --expand
            // because that skips this step.
            throw platform::t_error(std::string(e.what()) +
                                    ". Nothing was changed (--expand imports the recurring events as messages).");
        }
    }
    // Holds the messages to add and the bytes the message file is to have, so the writing below
    // has nothing left to decide. The dry run's list comes from the same plan.
    const ical::t_import_plan plan = ical::plan_import(existing, reading.candidates);
    // The repeating messages are written first; if that raises, the message file has not been
    // touched.
    if (!o.dry_run) {
        try {
            add_imported_series(files.folder, made);
        } catch (const platform::t_error& e) {
            throw platform::t_error(std::string(e.what()) + ". Nothing was changed.");
        }
    }
    // With no message to add, the message file and the log are left alone here, also when
    // repeating messages were added.
    if (!o.dry_run && !plan.added.empty()) {
        try {
            platform::write_file_atomically(files.message_path(), plan.file_bytes);
        } catch (const platform::t_error& e) {
            // The repeating messages may already be in by now, so the ending depends on
            // made.added: only when it is empty does the text say that nothing was changed.
            throw platform::t_error(files.message_path() + ": " + e.what() +
                                    (made.added.empty() ? ". Nothing was changed."
                                                        : ". The repeating messages were added, no message was."));
        }
        // The log follows the message file, so it gets no line for a message whose write failed.
        try {
            // One append, flushed once, for the whole import.
            const std::string moment = platform::date_time_to_str(platform::now());
            // All lines are gathered with the one moment taken above: an import of 3 messages
            // appends 3 lines bearing the same time.
            std::string lines;
            for (const ical::t_import_candidate& c : plan.added)
                lines += messages::log_line(moment, c.key, c.text);
            platform::append_to_file(files.log_path(), lines);
        } catch (const platform::t_error& e) {
            // The messages are in the file although the log failed, so the summary is still
            // printed. The raised error then gives status 1 and says which part is incomplete.
            print_summary(plan, reading, o.dry_run, out);
            throw platform::t_error(files.log_path() + ": " + e.what() +
                                    " (the messages were added, but not every one is in the log)");
        }
    }
    if (o.dry_run)
        list_added(plan, out);
    print_summary(plan, reading, o.dry_run, out);
    out << series::imported_series_summary(made, o.dry_run);
    return exit_ok;
}

}  // namespace

// The commands with their own entry points are asked before parse runs, since parse would refuse
// their options, such as --within of due or --repeat of add, as unknown.
int run_tool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (is_sync_command(args))
        return run_sync_tool(args, out, err);
    if (is_calendars_command(args))
        return run_calendars_tool(args, out, err);
    // An empty optional means that the command was another one. The test is for presence and not
    // for the value, so a status of 0 returns here too.
    if (const std::optional<int> status = run_due_if_asked(args, out, err))
        return *status;
    if (const std::optional<int> status = run_add_if_asked(args, out, err))
        return *status;
    // Declared outside the body because run_reporting_errors refers to o.command and reads it only
    // when it tells an error. o is filled only when parse succeeds: list --foo is therefore
    // pointed to the overview's help, and list extra to the help of list.
    t_options o;
    return run_reporting_errors(o.command, err, [&] {
        o = parse(args);
        // Looked at before the operands and the command are checked, so --help works beside wrong
        // words and without a command. Neither this nor --version opens the message file.
        if (o.help) {
            out << help_of(o.command) << platform::folder_in_use_text();
            return exit_ok;
        }
        if (o.version) {
            out << program_name << " " << settings::program_version << "\n";
            return exit_ok;
        }
        if (o.command.empty())
            throw t_usage_error{"no command given"};
        expect_own_options(o);
        if (o.command == "list" || o.command == "find")
            return run_list(o, out, err);
        if (o.command == "export")
            return run_export(o, out, err);
        if (o.command == "import")
            return run_import(o, out, err);
        // Copied for the text and then cleared: an unknown command has no help of its own, and the
        // empty name makes the error point to the overview.
        const std::string unknown = o.command;
        o.command.clear();
        throw t_usage_error{"unknown command " + unknown};
    });
}

}  // namespace tool
