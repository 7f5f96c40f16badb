#include "messages/guarded_save.h"

#include <cstdio>
#include <unistd.h>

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

// The stamp is the new file's own, taken before it went in place: a writer
// that came right after the rename is not taken for this save.
void remember_save(t_replace_guard& guard, const std::optional<platform::t_file_stamp>& replaced,
                   const t_mess_list& mess_list, t_file_memory& memory)
{
    memory.stamp = guard.written;
    memory.last_saved = copy_of(mess_list);
    if (guard.written)
        memory.last_save_mtime_ns = guard.written->mtime_ns;
    if (guard.left_fd >= 0 && replaced)
        memory.left = std::make_unique<platform::t_left_file>(guard.left_fd, *replaced);
    else if (guard.left_fd >= 0)
        ::close(guard.left_fd);
}

// A file older than this run's last save is a copy put back: its texts are
// the older ones.
bool older_than_last_save(const t_file_memory& memory, const platform::t_file_stamp& file)
{
    return memory.last_save_mtime_ns && file.mtime_ns < *memory.last_save_mtime_ns;
}

// A writer that had the file open when the last save replaced it wrote into
// it afterwards: that is taken in as any other change. False when it is
// still at work and the save is to wait.
bool take_in_left_file(t_mess_list& mess_list, t_unread_part& unread, t_file_memory& memory, int32_t expiry_days,
                       platform::t_date_time now, int64_t now_ns, t_guarded_save& result)
{
    if (!memory.left)
        return true;
    const auto changed = memory.left->changed();
    if (!changed) {
        memory.left.reset();
        return true;
    }
    if (platform::changed_lately(changed->mtime_ns, now_ns))
        return false;
    const std::string bytes = memory.left->bytes();
    result.kept_records += take_in_outside_change(bytes, expiry_days, now, mess_list, unread, memory.last_saved);
    result.took_outside = true;
    memory.left.reset();
    return true;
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
    bool left_taken = take_in_left_file(mess_list, unread, memory, expiry_days, now, now_ns, result);
    for (int attempt = 0; left_taken && attempt < guarded_save_tries; ++attempt) {
        std::optional<platform::t_file_stamp> merged_against = platform::file_stamp(message_path);
        // One that could not be read at the start is read by the save itself.
        if (merged_against && merged_against != memory.stamp && !unread.file_unreadable) {
            const platform::t_still_read theirs = platform::read_if_still(message_path, now_ns);
            if (theirs.state == platform::t_still_read::t_state::moving)
                break;
            if (theirs.state == platform::t_still_read::t_state::still) {
                result.kept_records += take_in_outside_change(theirs.bytes, expiry_days, now, mess_list, unread,
                                                              memory.last_saved,
                                                              older_than_last_save(memory, *theirs.stamp));
                result.took_outside = true;
                memory.stamp = theirs.stamp;
            }
            merged_against = theirs.stamp;
        }
        t_replace_guard guard;
        guard.only_over = merged_against;
        if (save_messages_archived(message_path, archive_path, mess_list, unread, &guard)) {
            remember_save(guard, merged_against, mess_list, memory);
            result.saved = true;
            return result;
        }
    }
    if (when_moving == t_when_moving::put_off)
        return result;
    // The other program's file keeps its name aside and everything it still
    // writes into it; this run's records take the message file's name.
    if (!left_taken) {
        // The file the last save replaced is still being written: what it
        // holds now is kept aside as a copy.
        const std::string left = memory.left->bytes();
        memory.left.reset();
        result.kept_aside = platform::write_kept_copy(message_path, kept_aside_stem(now), kept_aside_suffix, left);
    }
    // Only another program's file: this run's own needs no copy.
    const auto there = platform::file_stamp(message_path);
    if (there && there != memory.stamp) {
        const std::string aside = platform::keep_aside(message_path, kept_aside_stem(now), kept_aside_suffix);
        if (!aside.empty())
            result.kept_aside += (result.kept_aside.empty() ? "" : " and ") + aside;
    }
    t_replace_guard guard;
    guard.conditional = false;
    save_messages_archived(message_path, archive_path, mess_list, unread, &guard);
    remember_save(guard, std::nullopt, mess_list, memory);
    result.saved = true;
    return result;
}

}  // namespace messages
