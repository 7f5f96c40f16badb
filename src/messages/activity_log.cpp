#include "messages/activity_log.h"

#include <map>

#include "messages/message_file.h"
#include "platform/datetime.h"
#include "platform/text_file.h"

namespace messages {

std::string log_line(const std::string& moment_text, const calendar::t_block_key& key, const std::string& text)
{
    std::string line = "  ";
    line += moment_text;
    messages::append_key_fields(line, key.yr, key.mth, key.day, key.hr, key.qtr_hr);
    line += "  ";
    line += text;
    line += "\r\n";
    return line;
}

namespace {

// The lines that could not be appended yet, per log file, oldest first.
std::map<std::string, std::string>& waiting_lines()
{
    static std::map<std::string, std::string> waiting;
    return waiting;
}

}  // namespace

platform::t_mode_cap message_file_bits(const std::string& sibling_path)
{
    const auto slash = sibling_path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : sibling_path.substr(0, slash + 1);
    return platform::permission_bits(folder + message_file_name);
}

void log_message(const std::string& path, const calendar::t_block_key& key, const std::string& text)
{
    std::string& waiting = waiting_lines()[path];
    waiting += log_line(platform::date_time_to_str(platform::now()), key, text);
    // Whole or not at all: what fails waits for the next entry, in order.
    platform::append_to_file(path, waiting, message_file_bits(path));
    waiting.clear();
}

std::string lines_waiting_for_log(const std::string& path)
{
    const auto found = waiting_lines().find(path);
    return found == waiting_lines().end() ? std::string() : found->second;
}

}  // namespace messages
