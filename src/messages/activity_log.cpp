#include "messages/activity_log.h"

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

void log_message(const std::string& path, const calendar::t_block_key& key, const std::string& text)
{
    platform::append_to_file(path, log_line(platform::date_time_to_str(platform::now()), key, text));
}

}  // namespace messages
