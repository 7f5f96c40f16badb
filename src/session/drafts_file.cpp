/*
 * Goes through a message list in both directions, so that the message file's own writer and reader
 * settle the format. Saving replaces what the path held; taking moves its drafts into the caller's
 * vector and removes the file only after a reading without error.
 */
#include "session/drafts_file.h"

#include <cerrno>
#include <memory>

#include <unistd.h>

#include "messages/mess_list.h"
#include "messages/message_file.h"
#include "platform/error.h"
#include "platform/text_file.h"

namespace session {

void save_drafts(const std::string& path, const std::vector<t_draft>& drafts, platform::t_mode_cap cap)
{
    if (drafts.empty()) {
        // A file already gone (ENOENT) is the state wanted here, so it counts as success.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            platform::raise_file_error(errno);
        return;
    }
    messages::t_mess_list list;
    for (const t_draft& d : drafts)
        list.add(std::make_unique<messages::t_list_itm>(d.text, d.key.yr, d.key.mth, d.key.day, d.key.hr,
                                                        d.key.qtr_hr));
    platform::write_file_atomically(path, messages::message_file_text(list), cap);
}

void take_drafts(const std::string& path, int32_t expiry_days, platform::t_date_time now,
                 std::vector<t_draft>& taken)
{
    const auto bytes = platform::read_file_if_exists(path);
    if (!bytes)
        return;
    const messages::t_read_result read = messages::read_message_text(*bytes, expiry_days, now);
    // Appended before the error is looked at, so the drafts that could be read reach the caller
    // even when the throw follows. What `taken` held before stays.
    for (int i = 0; i < read.mess_list.count(); ++i)
        taken.push_back({read.mess_list[i].key(), read.mess_list[i].mess});
    if (read.error)
        throw platform::t_error("The texts you typed last time could not all be read from " + path + ": " +
                                *read.error + "\nThe file is kept.");
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        platform::raise_file_error(errno);
}

}  // namespace session
