#include "messages/message_entry.h"

#include "calendar/block_time.h"
#include "messages/archive.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/session_files.h"
#include "platform/text_file.h"

namespace messages {

namespace {
constexpr int32_t last_hour = 23;
constexpr int32_t minutes_per_qtr_hr = 15, last_qtr_hr = 45;
}  // namespace

bool names_a_block(const t_block_key& k)
{
    const bool unset_below_mth = k.day == calendar::unset && k.hr == calendar::unset && k.qtr_hr == calendar::unset;
    if (k.yr < platform::first_year || k.yr > platform::last_year)
        return false;
    if (k.mth == calendar::unset)
        return unset_below_mth;
    if (k.mth < 1 || k.mth > 12)
        return false;
    if (k.day == calendar::unset)
        return k.hr == calendar::unset && k.qtr_hr == calendar::unset;
    if (k.day < 1 || k.day > platform::days_in_month(k.yr, k.mth))
        return false;
    if (k.hr == calendar::unset)
        return k.qtr_hr == calendar::unset;
    if (k.hr < 0 || k.hr > last_hour)
        return false;
    return k.qtr_hr == calendar::unset ||
           (k.qtr_hr >= 0 && k.qtr_hr <= last_qtr_hr && k.qtr_hr % minutes_per_qtr_hr == 0);
}

bool enter_message(t_mess_list& mess_list, const t_block_key& key, const std::string& text)
{
    // The key comes from the last display pass; a record without a start time
    // could never be shown, expired or told apart from a damaged line.
    if (!names_a_block(key))
        return false;
    if (text.empty()) {
        delete_messages(mess_list, key.yr, key.mth, key.day, key.hr, key.qtr_hr);
        return true;
    }
    mess_list.add(std::make_unique<t_list_itm>(text, key.yr, key.mth, key.day, key.hr, key.qtr_hr));
    return true;
}

void delete_messages(t_mess_list& mess_list, int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr)
{
    const t_block_key key{yr, mth, day, hr, qtr_hr};
    for (int i = 0; i < mess_list.count();) {
        if (mess_list[i].key() == key)
            mess_list.remove_at(i);  // the next record moves into place i
        else
            ++i;
    }
}

bool survives(const t_block_key& key, platform::t_date_time now, int32_t expiry_days)
{
    return block_start_time(key) > now - expiry_days;
}

bool save_messages_archived(const std::string& message_path, const std::string& archive_path,
                            const t_mess_list& mess_list, t_unread_part& unread, t_replace_guard* guard)
{
    const auto commit = [&](platform::t_prepared_replacement& replacement) {
        if (!guard) {
            replacement.commit();
            return true;
        }
        guard->written = replacement.stamp();
        if (!guard->conditional) {
            replacement.commit();
            return true;
        }
        const bool done = replacement.commit_if_still(guard->only_over);
        guard->left_fd = replacement.take_left_fd();
        return done;
    };
    // What goes behind the records. A file that could not be read at the
    // start is read now and is that part from here on; it may hold records
    // of keys this run changed.
    t_unread_part part = unread;
    if (unread.file_unreadable) {
        part = t_unread_part();
        part.bytes = platform::read_file_if_exists(message_path).value_or(std::string());
        part.may_hold_records = true;
        part.lf_lines = lf_separated(part.bytes);
        part.changed_keys = unread.changed_keys;
        part.expired = unread.expired;
    }
    const std::string kept = kept_part_text(part);
    bool archived = unread.expired.empty();
    if (!archived) {
        // The file without the expired records is whole on the disk before
        // they go to the archive: a message file that cannot be replaced
        // archives nothing, so that no later save archives them again.
        platform::t_prepared_replacement without(message_path, message_file_text(mess_list, kept));
        if (archive_expired(archive_path, unread.expired, platform::permission_bits(message_path))) {
            // Archived: they are not archived again, whatever becomes of the rename.
            unread.expired.clear();
            part.expired.clear();
            if (!commit(without))
                return false;
            if (unread.file_unreadable)
                unread = part;
            return true;
        }
    }
    // Not archived (or nothing to archive): they stay behind the records and
    // before what was not read.
    platform::t_prepared_replacement whole(message_path, message_file_text(mess_list, unread.expired + kept));
    if (!commit(whole))
        return false;
    if (unread.file_unreadable)
        unread = part;
    return true;
}

std::string rescue_text(const t_mess_list& mess_list, const t_unread_part& unread)
{
    return message_file_text(mess_list, unread.expired + kept_part_text(unread));
}

bool parse_expiry_days(const std::string& text, int32_t& out)
{
    const auto value = platform::str_to_int(text);
    if (!value || *value < min_expiry_days || *value > max_expiry_days)
        return false;
    out = *value;
    return true;
}

}  // namespace messages
