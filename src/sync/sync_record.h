#pragma once
// When the last sync ran and how it ended, kept in quillmer.sync/last by the
// command and the window alike, for sync --status and the window's sign.
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "sync/merge.h"
#include "sync/sync_paths.h"

namespace caldav_sync {

struct t_sync_record {
    std::optional<platform::t_date_time> last_run;
    std::optional<platform::t_date_time> last_success;
    bool ok = false;
    std::string result;  // the summary's first line, or the failure in the user's words
};

// An absent or damaged record reads as no sync yet.
t_sync_record read_sync_record(const t_sync_paths& paths);
// Notes a sync that ended at now; a failure keeps the last success's moment.
void note_sync(const t_sync_paths& paths, platform::t_date_time now, bool ok, const std::string& result);

// What waits to be sent: the messages' changes no merge has written yet, and
// what the merges wrote that vdirsyncer has not carried.
struct t_waiting {
    long long added = 0, changed = 0, removed = 0;
    bool none() const { return added + changed + removed == 0; }
};
t_waiting waiting_to_send(const t_sync_paths& paths, const messages::t_mess_list& list, platform::t_date_time now);

}  // namespace caldav_sync
