/*
 * Answers the due command. The arguments are first searched for their command word, and a command
 * line meant for another command gets no value back before anything is written. Otherwise they
 * become a t_due_options, which run_due uses to read the folder's messages, work out their
 * reminders and print those inside the time window. Parsing and running both happen inside
 * run_reporting_errors, so what they throw passes through it before it could reach the caller.
 */
#include "tool/due_command.h"

#include <algorithm>
#include <filesystem>

#include "ical/text_forms.h"
#include "messages/folder_messages.h"
#include "platform/error.h"
#include "platform/folder_lock.h"
#include "platform/program_folder.h"
#include "reminders/reminder_rules.h"
#include "settings/settings_file.h"
#include "tool/block_words.h"
#include "tool/calendar_choice.h"
#include "tool/command_errors.h"
#include "tool/command_folder.h"
#include "tool/commands.h"

namespace tool {

namespace {

// The help text states this default as a literal 60, so the two have to change together.
constexpr int default_within = 60;
// Ten years of minutes: more than any reminder lies ahead of a message.
constexpr long max_within = 10L * 366 * 24 * 60;

constexpr const char* due_help =
    "Usage: quillmere-messages [--folder DIR] due [--within MINUTES]\n"
    "\n"
    "Shows, as list does, the messages whose reminder falls due within the next\n"
    "MINUTES (default 60), in the order they fall due: an hour or quarter-hour the\n"
    "minutes before it that Options > Reminders sets (10 unless set), a day when it\n"
    "begins; months and years have none. Whether reminders are on or off.\n"
    "\n"
    "  --within MINUTES   how far ahead to look, a whole number of minutes\n"
    "  --calendar NAME    another calendar's events instead of the messages (all: both)\n"
    "\n"
    "While Quillmere runs on the folder, this shows the file as its last save left it.\n";

// An empty folder stands for no --folder, while calendar is an optional, so that unset differs
// from an empty name.
struct t_due_options {
    std::string folder;
    long within = default_within;
    std::optional<std::string> calendar;
    bool help = false;
};

long parse_minutes(const std::string& text)
{
    size_t used = 0;
    // Stays -1 when stol throws, for text without a number or a number too big for long, so the
    // range check below refuses both.
    long value = -1;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
    }
    // Comparing used with the size refuses trailing text: for 15m stol stops after 2 of 3
    // characters. The upper bound is 10 * 366 * 24 * 60 = 5,270,400 minutes.
    if (text.empty() || used != text.size() || text[0] == '+' || value < 0 || value > max_within)
        throw t_usage_error{"--within " + text + ": not a whole number of minutes from 0 to " +
                            std::to_string(max_within)};
    return value;
}

// Whether the command word (the first argument that is no option or value)
// is due.
bool asks_for_due(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        // The word after these options is skipped as their value, so in "--calendar due list" the
        // command word is list. Options that parse refuses are named too, since their values must
        // not be taken for the command either.
        if (args[i] == "--folder" || args[i] == "--within" || args[i] == "--from" || args[i] == "--to" ||
            args[i] == "--format" || args[i] == "--calendar")
            ++i;
        else if (args[i] == "--")
            return i + 1 < args.size() && args[i + 1] == "due";
        else if (args[i].empty() || args[i][0] != '-' || args[i] == "-")
            return args[i] == "due";
    }
    return false;
}

t_due_options parse(const std::vector<std::string>& args)
{
    t_due_options o;
    bool seen_command = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only the first due is the command word; a second one falls through to the operand error.
        if (a == "due" && !seen_command)
            seen_command = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--folder")
            o.folder = option_value(args, i);
        else if (a == "--within")
            o.within = parse_minutes(option_value(args, i));
        else if (a == "--calendar")
            o.calendar = option_value(args, i);
        else if (a == "--")
            continue;
        else if (!a.empty() && a[0] == '-')
            throw t_usage_error{"unknown option " + a};
        else
            throw t_usage_error{"due takes no operand"};
    }
    // Help is only noted in the loop, so a wrong argument after --help still raises its error.
    return o;
}

messages::t_folder_files folder_of(const std::string& given)
{
    return command_folder(given.empty() ? std::nullopt : std::optional(given));
}

int run_due(const t_due_options& o, std::ostream& out, std::ostream& err)
{
    const messages::t_folder_files files = folder_of(o.folder);
    if (platform::folder_is_locked(files.folder))
        err << program_name << ": Quillmere is running on this folder: this is the message file as its last save "
            << "left it (messages entered since then are not in it).\n";
    const messages::t_folder_messages m = messages::read_folder_messages(files);
    // Damage does not end the command: the records read before it are still searched, and the
    // status stays exit_ok.
    if (m.reading.error)
        err << program_name << ": " << files.message_path() << " is damaged (" << *m.reading.error << ") after "
            << m.reading.mess_list.count() << " records: the records after the damage are left out\n";
    settings::t_settings s;
    settings::load_reminder_settings(files.folder + settings::settings_file_name, s);

    const platform::t_date_time now = platform::now();
    // Date-times count in days, so the minutes are divided by 1440: 60 minutes add about 0.0417.
    // The window takes in now and leaves out until, so --within 0 finds nothing.
    const platform::t_date_time until = now + static_cast<double>(o.within) / (24 * 60);
    std::vector<reminders::t_reminder> due;
    for (const messages::t_mess_list& list : chosen_lists(files.folder, o.calendar, m.reading.mess_list, err))
        for (const reminders::t_reminder& r : reminders::reminders_of(list, s.reminder_minutes_before))
            if (r.due >= now && r.due < until)
                due.push_back(r);
    // Reminders due at the same moment keep the order in which the lists gave them.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
    for (const reminders::t_reminder& r : due)
        out << list_line(r.key, ical::utf8_or_latin1(r.text)) << "\n";
    return exit_ok;
}

}  // namespace

std::optional<int> run_due_if_asked(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (!asks_for_due(args))
        return std::nullopt;
    return run_reporting_errors("due", err, [&] {
        const t_due_options o = parse(args);
        if (o.help) {
            out << due_help;
            return exit_ok;
        }
        return run_due(o, out, err);
    });
}

}  // namespace tool
