#include "messages/folder_messages.h"

#include <limits>

#include "messages/activity_log.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace messages {

namespace {

// Expiry with this many days keeps every record: the tool shows and keeps
// what the file holds and leaves dropping old records to the program's start.
constexpr int32_t keep_every_record = std::numeric_limits<int32_t>::max();

}  // namespace

std::string t_folder_files::log_path() const { return folder + messages::log_file_name; }

t_folder_messages read_folder_messages(const t_folder_files& files)
{
    t_folder_messages out;
    std::optional<std::string> bytes;
    try {
        bytes = platform::read_file_if_exists(files.message_path());
    } catch (const platform::t_error& e) {
        throw platform::t_error(files.message_path() + ": " + e.what());
    }
    if (!bytes)
        return out;
    out.file_exists = true;
    out.bytes = std::move(*bytes);
    out.reading = messages::read_message_text(out.bytes, keep_every_record, platform::now());
    return out;
}

}  // namespace messages
