#include "messages/guarded_save.h"

#include <cstdio>

#include "messages/message_entry.h"
#include "messages/outside_change.h"
#include "platform/still_file.h"
#include "platform/text_file.h"

namespace messages {

namespace {

t_mess_list copy_of(const t_mess_list& list)
{
    t_mess_list out;
    for (int i = 0; i < list.count(); ++i) {
        const t_list_itm& r = list[i];
        out.add(std::make_unique<t_list_itm>(r.mess, r.yr, r.mth, r.day, r.hr, r.qtr_hr));
    }
    return out;
}

void remember_save(const std::string& message_path, const t_mess_list& mess_list, t_file_memory& memory)
{
    memory.stamp = platform::file_stamp(message_path);
    memory.last_saved = copy_of(mess_list);
}

}  // namespace

std::string kept_aside_stem(platform::t_date_time moment)
{
    const platform::t_date date = platform::decode_date(moment);
    const platform::t_time time = platform::decode_time(moment);
    char name[64];
    std::snprintf(name, sizeof name, "quillmer.outside-%04d-%02d-%02d-%02d%02d%02d", date.year, date.month,
                  date.day, time.hour, time.minute, time.second);
    return name;
}

t_guarded_save save_guarded(const std::string& message_path, const std::string& archive_path,
                            t_mess_list& mess_list, t_unread_part& unread, t_file_memory& memory,
                            int32_t expiry_days, platform::t_date_time now, t_when_moving when_moving,
                            int64_t now_ns)
{
    t_guarded_save result;
    for (int attempt = 0; attempt < guarded_save_tries; ++attempt) {
        std::optional<platform::t_file_stamp> merged_against = platform::file_stamp(message_path);
        // One that could not be read at the start is read by the save itself.
        if (merged_against && merged_against != memory.stamp && !unread.file_unreadable) {
            const platform::t_still_read theirs = platform::read_if_still(message_path, now_ns);
            if (theirs.state == platform::t_still_read::t_state::moving)
                break;
            if (theirs.state == platform::t_still_read::t_state::still) {
                result.kept_records += take_in_outside_change(theirs.bytes, expiry_days, now, mess_list, unread,
                                                              memory.last_saved);
                result.took_outside = true;
                memory.stamp = theirs.stamp;
            }
            merged_against = theirs.stamp;
        }
        if (save_messages_archived(message_path, archive_path, mess_list, unread, &merged_against)) {
            remember_save(message_path, mess_list, memory);
            result.saved = true;
            return result;
        }
    }
    if (when_moving == t_when_moving::put_off)
        return result;
    // The other program's file keeps its name aside and everything it still
    // writes into it; this run's records take the message file's name.
    result.kept_aside = platform::keep_aside(message_path, kept_aside_stem(now), kept_aside_suffix);
    save_messages_archived(message_path, archive_path, mess_list, unread);
    remember_save(message_path, mess_list, memory);
    result.saved = true;
    return result;
}

}  // namespace messages
