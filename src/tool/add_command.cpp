/*
 * Carries out the add command, which stores one plain or repeating message in a program folder.
 * run_add_if_asked decides whether the command line is meant for it, parse collects the options as
 * text, and run_add checks them all before it touches the folder. The folder's lock then chooses
 * the path: when it is free, the files are changed here under the lock; when a window holds this
 * folder, the window is asked over its socket. Bad arguments raise t_usage_error and other
 * failures platform::t_error, both inside run_reporting_errors.
 */
#include "tool/add_command.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "calendar/block_time.h"
#include "messages/activity_log.h"
#include "messages/folder_messages.h"
#include "messages/message_entry.h"
#include "messages/one_line.h"
#include "messages/save_notices.h"
#include "platform/error.h"
#include "platform/program_folder.h"
#include "platform/program_lock.h"
#include "platform/text_file.h"
#include "series/series_edit.h"
#include "series/series_rule.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "session/add_request.h"
#include "session/instance_socket.h"
#include "tool/block_words.h"
#include "tool/command_errors.h"
#include "tool/commands.h"

namespace tool {

namespace {

constexpr const char* add_help =
    "Usage: quillmere-messages [--folder DIR] add WHEN TEXT [--repeat daily|weekly|monthly|yearly]\n"
    "                          [--every N] [--on MO,TH] [--until YYYY-MM-DD | --count N]\n"
    "\n"
    "Adds TEXT as the message of the block WHEN names: YYYY, YYYY-MM, YYYY-MM-DD,\n"
    "\"YYYY-MM-DD HH\" or \"YYYY-MM-DD HH:MM\" on a quarter-hour (00, 15, 30, 45).\n"
    "Without --repeat it is a plain message, as Enter in the edit line stores it: only\n"
    "on a block that has not begun.\n"
    "\n"
    "With --repeat it is a repeating message, WHEN its first block (a month, day, hour\n"
    "or quarter-hour), kept in quillmer.ser:\n"
    "  --repeat R     daily, weekly, monthly (on the same day) or yearly\n"
    "  --every N      every N days, weeks, months or years (1 to 999; 1 unless given)\n"
    "  --on DAYS      weekly: the weekdays, MO,TU,WE,TH,FR,SA,SU (the first block's unless\n"
    "                 given); a first block on another day moves on to the next of them\n"
    "  --weekday-of-month\n"
    "                 monthly: on the same weekday of the month (\"second Tuesday\")\n"
    "  --until DATE   the last day it may fall on (YYYY-MM-DD)\n"
    "  --count N      this many times (1 to 9999); for ever unless --until or --count\n"
    "\n"
    "While Quillmere runs on the folder, its window is asked to add it (as an entry\n"
    "or the Repeat dialog would); a window that does not answer leaves it unadded.\n"
    "The entry is written to quillmer.log.\n";

constexpr const char* text_running_add =
    "Quillmere is running on this folder and did not answer: close Quillmere first, then add again. "
    "Nothing was changed.";
constexpr const char* text_window_added =
    "(Quillmere is running on this folder: its window added it, and saves it as it saves an entry.)";
// Used by both paths, here and through the window, so that a block that has begun is refused in
// the same words.
constexpr const char* text_begun = "the block has begun: a message goes only to a block that has not begun";

// The position is the weekday's number in a rule, MO being 0 and SU 6; weekdays_of hands it on as
// it is.
constexpr const char* day_codes[series::weekdays_per_week] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The options of a rule stay as typed, and an empty optional means not given. So run_add can
// refuse a rule option that comes without --repeat, and rule_of reads the values only when there
// is a rule.
struct t_add_options {
    std::string folder;
    std::vector<std::string> operands;
    std::optional<std::string> repeat, every, on, until, count;
    bool weekday_of_month = false;
    bool help = false;
};

// The first word that is neither an option nor the value of a listed one is the command. "--folder
// add list" is therefore not an add: the first "add" is the folder.
bool asks_for_add(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option with a value that may stand before the command has to be in this list, or its
        // value is taken for the command. Those parse does not know, such as --from, are then
        // refused there by name.
        if (a == "--folder" || a == "--from" || a == "--to" || a == "--format")
            ++i;
        else if (a == "--")
            return i + 1 < args.size() && args[i + 1] == "add";
        else if (a.empty() || a[0] != '-' || a == "-")
            return a == "add";
    }
    return false;
}

t_add_options parse(const std::vector<std::string>& args)
{
    t_add_options o;
    // The first "add" is the command and a later one is an operand, so the message text may itself
    // be "add".
    bool seen_command = false, operands_only = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (operands_only || a.empty() || a[0] != '-' || a == "-") {
            if (!seen_command && a == "add")
                seen_command = true;
            else
                o.operands.push_back(a);
        } else if (a == "--") {
            // Ends the options only after the command, so that a text may begin with "-", as in:
            // add 2031 -- -5. Before the command it is passed over and options are still read.
            operands_only = seen_command;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--folder") {
            o.folder = option_value(args, i);
        } else if (a == "--repeat") {
            o.repeat = option_value(args, i);
        } else if (a == "--every") {
            o.every = option_value(args, i);
        } else if (a == "--on") {
            o.on = option_value(args, i);
        } else if (a == "--until") {
            o.until = option_value(args, i);
        } else if (a == "--count") {
            o.count = option_value(args, i);
        } else if (a == "--weekday-of-month") {
            o.weekday_of_month = true;
        } else {
            throw t_usage_error{"unknown option " + a};
        }
    }
    return o;
}

int whole_number(const std::string& text, const char* option, int low, int high)
{
    size_t used = 0;
    // Starts just below the range, so a text that stoi cannot read fails the range check without a
    // flag of its own: for 1 to 999 the value stays 0.
    int value = low - 1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
    }
    // stoi stops quietly at the first character it cannot use, so "12x" gives 12 with two of three
    // characters used and is refused for that. A leading "+" would be read, and is refused on its
    // own.
    if (text.empty() || used != text.size() || text[0] == '+' || value < low || value > high)
        throw t_usage_error{std::string(option) + " " + text + ": not a whole number from " + std::to_string(low) +
                            " to " + std::to_string(high)};
    return value;
}

std::vector<int> weekdays_of(const std::string& text)
{
    std::vector<int> days;
    size_t at = 0;
    // The "<=" gives a last turn to the empty piece after a trailing comma, so "MO," is refused,
    // as is an empty text. After the last real piece, at is one past the size and the loop ends.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        std::string code = text.substr(at, comma - at);
        for (char& c : code)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int day = -1;
        for (int d = 0; d < series::weekdays_per_week; ++d)
            if (code == day_codes[d])
                day = d;
        if (day < 0)
            throw t_usage_error{"--on " + text + ": weekdays are MO, TU, WE, TH, FR, SA and SU, separated by commas"};
        days.push_back(day);
        at = comma + 1;
    }
    // The order typed and repeated days do not matter: "th,MO,TH" gives 3, 0, 3 and ends as 0, 3.
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

platform::t_date_time date_of(const std::string& text, const char* option)
{
    // Takes each form of block that WHEN allows, so the level is checked after it: "2031-05" names
    // a month and is refused here, as only a whole day will do.
    const calendar::t_block_key key = block_of_when(text);
    if (calendar::level_of(key) != 2)
        throw t_usage_error{std::string(option) + " " + text + ": not a date of the form YYYY-MM-DD"};
    return calendar::block_start_time(key);
}

series::t_rule rule_of(const t_add_options& o)
{
    series::t_rule rule;
    // o.repeat must be set; run_add calls this only when it is.
    const std::string& r = *o.repeat;
    if (r == "daily")
        rule.frequency = series::t_frequency::daily;
    else if (r == "weekly")
        rule.frequency = series::t_frequency::weekly;
    else if (r == "monthly")
        rule.frequency = series::t_frequency::monthly;
    else if (r == "yearly")
        rule.frequency = series::t_frequency::yearly;
    else
        throw t_usage_error{"--repeat " + r + ": daily, weekly, monthly or yearly"};
    // Without --every the interval keeps the default of t_rule; the weekdays likewise stay
    // untouched without --on.
    if (o.every)
        rule.interval = whole_number(*o.every, "--every", 1, series::max_interval);
    // An option that does not fit the frequency is refused and not ignored, so that nobody gets a
    // rule other than the one typed.
    if (o.on && rule.frequency != series::t_frequency::weekly)
        throw t_usage_error{"--on goes with --repeat weekly"};
    if (o.on)
        rule.weekdays = weekdays_of(*o.on);
    if (o.weekday_of_month && rule.frequency != series::t_frequency::monthly)
        throw t_usage_error{"--weekday-of-month goes with --repeat monthly"};
    rule.same_weekday_of_month = o.weekday_of_month;
    if (o.until && o.count)
        throw t_usage_error{"--until and --count exclude each other"};
    // With neither option, the end keeps the default of t_rule.
    if (o.until) {
        rule.end = series::t_end_kind::until;
        rule.until = date_of(*o.until, "--until");
    } else if (o.count) {
        rule.end = series::t_end_kind::count;
        rule.count = whole_number(*o.count, "--count", 1, series::max_count);
    }
    return rule;
}

std::string folder_of(const std::string& given)
{
    std::string folder = given.empty() ? platform::made_program_folder() : given;
    // Paths are made by joining names straight onto the folder, so the slash at the end is needed.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // The overload with an error code does not throw: a folder that cannot be looked at reads as
    // no folder and gets the message below.
    std::error_code ignored;
    // The message shows the folder as the user typed it, without the added slash.
    if (folder.empty() || !std::filesystem::is_directory(folder, ignored))
        throw platform::t_error("no such folder: " + (given.empty() ? folder : given));
    return folder;
}

// The plain message goes after the file's records, as a save of the window
// writes them, with what a damaged file kept after them.
void add_plain(const messages::t_folder_files& files, const calendar::t_block_key& key, const std::string& text,
               std::ostream& out)
{
    // Written as "not before" so that a block starting at this very moment already counts as
    // begun.
    if (!(platform::now() < calendar::block_start_time(key)))
        throw platform::t_error(calendar::block_in_words(key) + ": " + text_begun + ". Nothing was changed.");
    // The whole message file is read, extended in memory and written anew, so the caller must hold
    // the folder's lock from here until the write is done.
    messages::t_folder_messages m = messages::read_folder_messages(files);
    messages::t_mess_list& list = m.reading.mess_list;
    list.add(std::make_unique<messages::t_list_itm>(text, key.yr, key.mth, key.day, key.hr, key.qtr_hr));
    messages::t_unread_part unread = m.reading.unread;
    messages::note_entry(unread, key);
    try {
        platform::write_file_atomically(files.message_path(),
                                        messages::message_file_text(list, messages::kept_part_text(unread)));
    } catch (const platform::t_error& e) {
        throw platform::t_error(files.message_path() + ": " + e.what() + ". Nothing was changed.");
    }
    // Logged only after the file is written: a failed write raises above and leaves no entry for a
    // message that was not stored.
    messages::log_message(files.log_path(), key, text);
    out << "Added: " << list_line(key, text) << "\n";
}

void print_series_added(const series::t_series& made, std::ostream& out)
{
    out << "Added a repeating message from " << calendar::block_in_words(made.first) << ": "
        << series::rule_in_words(made.rule, made.first) << ".\n";
    // Counted from now and not from the first block, so a series may have no next occurrence, for
    // instance when its last day has passed; then the heading is left out too.
    const std::vector<std::string> next = series::next_occurrences_in_words(made, platform::now());
    if (!next.empty())
        out << "Next:\n";
    for (const std::string& line : next)
        out << "  " << line << "\n";
}

void add_series(const std::string& folder, const calendar::t_block_key& key, const std::string& text,
                const series::t_rule& rule, std::ostream& out)
{
    series::t_series_store store(folder);
    // The stored series must be read before the change, which works on the book they make up.
    store.read();
    series::t_series s;
    s.text = text;
    s.first = key;
    s.rule = rule;
    // Filled inside the change with what put_series returns. That can differ from s: with --on, a
    // first block on another weekday moves on to the next one given, and the user is told the
    // moved block.
    series::t_series made;
    store.change(
        [&](series::t_series_book& book) { made = series::put_series(book, s); }, key,
        series::log_text(series::t_change::made, text, series::rule_in_words(rule, key)));
    print_series_added(made, out);
}

// The window keeps the folder's files while it runs: it is asked to add the
// message itself, over its instance socket, after the checks the command
// makes of its own, so that a wrong rule is told here as it would be anyway.
int add_through_window(const messages::t_folder_files& files, const calendar::t_block_key& key,
                       const std::string& text, const std::optional<series::t_rule>& rule, std::ostream& out,
                       std::ostream& err)
{
    // A plain message is sent as one line, as add_plain would store it; for a series the text is
    // replaced below by the one typed, as add_series keeps it.
    session::t_add_request request{key, {}, messages::one_line_text(text)};
    std::optional<series::t_series> made;
    if (rule) {
        // An empty book that is thrown away: put_series runs on it for its checks and for the
        // series to report, and no file is touched.
        series::t_series_book scratch;
        made = series::put_series(scratch, series::t_series{{}, text, key, *rule, {}, {}});
        request.text = text;
        request.rule = series::rrule_text(*rule, key);
    } else if (!(platform::now() < calendar::block_start_time(key))) {
        throw platform::t_error(calendar::block_in_words(key) + ": " + text_begun + ". Nothing was changed.");
    }
    const auto socket = session::instance_socket_path(files.folder, std::getenv("XDG_RUNTIME_DIR"));
    // Without a socket path nothing is asked, and the default answer is handled like a window that
    // stays silent.
    const session::t_add_answer answer =
        socket ? session::ask_window_to_add(*socket, request) : session::t_add_answer{};
    // Silence and refusal are told apart: silence asks the user to close the window, while a
    // refusal passes on the window's reason.
    if (!answer.answered) {
        err << program_name << ": " << text_running_add << "\n";
        return exit_error;
    }
    if (!answer.added)
        throw platform::t_error("Quillmere, running on this folder, did not add it: " + answer.reason +
                                ". Nothing was changed.");
    // Reports the series worked out on the scratch book, since the answer is read here only for
    // whether it was added and why not.
    if (made)
        print_series_added(*made, out);
    else
        out << "Added: " << list_line(key, request.text) << "\n";
    out << text_window_added << "\n";
    return exit_ok;
}

int run_add(const t_add_options& o, std::ostream& out, std::ostream& err)
{
    // The text has to be a single argument: add 2031 two words has three operands and is refused,
    // so a text with blanks needs quotes.
    if (o.operands.size() != 2)
        throw t_usage_error{"add needs WHEN and TEXT"};
    const calendar::t_block_key key = block_of_when(o.operands[0]);
    const std::string& text = o.operands[1];
    if (text.empty())
        throw t_usage_error{"add needs a TEXT that is not empty"};
    if (!o.repeat && (o.every || o.on || o.until || o.count || o.weekday_of_month))
        throw t_usage_error{"--every, --on, --weekday-of-month, --until and --count go with --repeat"};
    // Built before the folder is looked up and locked, so a wrong rule is told whether or not a
    // window is running.
    const std::optional<series::t_rule> rule = o.repeat ? std::optional(rule_of(o)) : std::nullopt;
    const messages::t_folder_files files{folder_of(o.folder)};

    // The window keeps the folder's files in memory while it runs: it alone
    // may change them then.
    platform::t_program_lock lock;
    // The lock is a local of this function and covers the message file as well, so it is held
    // until the message is stored and reported.
    switch (lock.acquire(files.folder, {files.message_path()})) {
    case platform::t_folder_lock::t_result::held: break;
    case platform::t_folder_lock::t_result::busy:
        // A holder folder that is not empty means the message file is in use from another folder.
        // That window does not serve this folder's socket, so it is named and not asked.
        if (!lock.holder_folder().empty()) {
            err << program_name << ": " << messages::open_elsewhere_text(files.folder, lock.holder_folder())
                << "\nClose Quillmere there first, then add again. Nothing was changed.\n";
            return exit_error;
        }
        return add_through_window(files, key, text, rule, out, err);
    case platform::t_folder_lock::t_result::unavailable:
        throw platform::t_error(files.folder + ": cannot be locked (" + std::strerror(lock.errno_value()) + ")");
    }
    // Only the plain message is made into one line; the text of a series is stored as typed.
    if (rule)
        add_series(files.folder, key, text, *rule, out);
    else
        add_plain(files, key, messages::one_line_text(text), out);
    return exit_ok;
}

}  // namespace

calendar::t_block_key block_of_when(const std::string& when)
{
    calendar::t_block_key key;
    int y = 0, m = 0, d = 0, h = 0, min = 0, used = 0;
    const char* s = when.c_str();
    const auto all = [&](int n) { return n == static_cast<int>(when.size()); };
    // sscanf's %d also takes signs and leading blanks, so " 203" would pass as a year; each place
    // that must hold a digit is therefore checked first.
    const auto digits = [&](size_t from, size_t n) {
        for (size_t i = from; i < from + n; ++i)
            if (i >= when.size() || !std::isdigit(static_cast<unsigned char>(when[i])))
                return false;
        return true;
    };
    // The scans below skip this character with %*c whatever it is, so the blank or "T" has to be
    // checked here.
    const bool time_sep = when.size() > 10 && (when[10] == ' ' || when[10] == 'T');
    // The length picks the form, and parts the form does not have become -1. "2031-05-07T14:30"
    // has 16 characters and gives 2031, 5, 7, 14, 30; "2031-05" has 7 and gives 2031, 5 and three
    // times -1. %n and %*c do not add to sscanf's result, so it equals the number of parts read.
    if (when.size() == 4 && digits(0, 4) && std::sscanf(s, "%4d%n", &y, &used) == 1 && all(used)) {
        key = {y, -1, -1, -1, -1};
    } else if (when.size() == 7 && digits(0, 4) && digits(5, 2) && std::sscanf(s, "%4d-%2d%n", &y, &m, &used) == 2 &&
               all(used)) {
        key = {y, m, -1, -1, -1};
    } else if (when.size() == 10 && digits(0, 4) && digits(5, 2) && digits(8, 2) &&
               std::sscanf(s, "%4d-%2d-%2d%n", &y, &m, &d, &used) == 3 && all(used)) {
        key = {y, m, d, -1, -1};
    } else if (when.size() == 13 && time_sep && digits(0, 4) && digits(5, 2) && digits(8, 2) && digits(11, 2) &&
               std::sscanf(s, "%4d-%2d-%2d%*c%2d%n", &y, &m, &d, &h, &used) == 4 && all(used)) {
        key = {y, m, d, h, -1};
    } else if (when.size() == 16 && time_sep && digits(0, 4) && digits(5, 2) && digits(8, 2) && digits(11, 2) &&
               digits(14, 2) && std::sscanf(s, "%4d-%2d-%2d%*c%2d:%2d%n", &y, &m, &d, &h, &min, &used) == 5 &&
               all(used)) {
        key = {y, m, d, h, min};
    } else {
        key = {0, 0, 0, 0, 0};
    }
    // The forms above check digits and separators, not ranges: "2031-13" is well formed and is
    // left to this check. A text of no known form comes here too and gets the same message.
    if (!messages::names_a_block(key))
        throw t_usage_error{"WHEN " + when +
                            ": not a block of the form YYYY, YYYY-MM, YYYY-MM-DD, \"YYYY-MM-DD HH\" or "
                            "\"YYYY-MM-DD HH:MM\" on a quarter-hour"};
    return key;
}

std::optional<int> run_add_if_asked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // No value means that the command line is for another command and nothing was done; otherwise
    // the result is the exit status.
    if (!asks_for_add(args))
        return std::nullopt;
    return run_reporting_errors("add", err, [&] {
        // Parsed inside the lambda, so that an unknown option is reported in the same way as
        // errors from run_add.
        const t_add_options o = parse(args);
        // Help goes before the checks of run_add, so it works without WHEN and TEXT and looks up
        // no folder.
        if (o.help) {
            out << add_help << platform::folder_in_use_text();
            return exit_ok;
        }
        return run_add(o, out, err);
    });
}

}  // namespace tool
