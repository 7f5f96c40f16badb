#pragma once
// The drafts kept over an end without a word (a signal, a lost display):
// quillmer.drf beside the message file, in the message file's line form,
// written whole or not at all. It never holds stored messages, and the
// message file and the rescue copy never hold drafts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/text_file.h"
#include "session/typed_text.h"

namespace session {

inline constexpr const char* drafts_file_name = "quillmer.drf";

// Writes the drafts in place of the file, atomically (a failure raises its
// error and leaves the old file whole), with permission bits no wider than
// cap (the message file's); no drafts removes the file.
void save_drafts(const std::string& path, const std::vector<t_draft>& drafts, platform::t_mode_cap cap);

// The drafts the file keeps, then the file removed: none when it is
// missing. Drafts of blocks that the expiry rule drops are left out, as their
// messages would be. A damaged line raises its error with the file kept, so
// that nothing typed is lost; the drafts before it are in `taken` then.
void take_drafts(const std::string& path, int32_t expiry_days, platform::t_date_time now,
                 std::vector<t_draft>& taken);

}  // namespace session
