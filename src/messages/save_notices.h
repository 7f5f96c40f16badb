#pragma once
// What the user is told when a save met another program's work on the
// message file: records kept that a file put in place lacked, a file still
// being written that was kept aside at the end, and a message file already
// open from another program folder.
#include <string>

namespace messages {

// The file that appeared lacks `kept` records this run had saved.
std::string older_copy_text(const std::string& message_path, int kept);

// At the end another program was still writing the message file: its file
// was kept at kept_path and this run's messages saved in its place.
std::string kept_aside_text(const std::string& message_path, const std::string& kept_path);

// A second start: the message file of `folder` is the one that Quillmere
// (or its command) has open from `holder_folder`. The caller adds what
// happens next.
std::string open_elsewhere_text(const std::string& folder, const std::string& holder_folder);

}  // namespace messages
