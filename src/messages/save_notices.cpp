/*
 * Puts paths and a count into fixed English sentences and returns them; showing them is left to
 * the caller.
 */
#include "messages/save_notices.h"

namespace messages {

std::string older_copy_text(const std::string& message_path, int kept)
{
    // A kept of 1 gives "without 1 message", 2 gives "without 2 messages".
    return message_path + " was replaced by a file without " + std::to_string(kept) +
           (kept == 1 ? " message" : " messages") +
           " saved here before (an older copy?): they were kept and saved again. To remove them, delete them "
           "again in this window.";
}

std::string kept_aside_text(const std::string& message_path, const std::string& kept_path)
{
    return "Another program was still writing " + message_path +
           " when Quillmere ended: your messages were saved there, and the other program's file was kept as " +
           kept_path + ".";
}

std::string open_elsewhere_text(const std::string& folder, const std::string& holder_folder)
{
    // The holder's folder comes first, and the text ends without a line break, so whatever is
    // appended must bring its own.
    return "The message file of this folder is the same file as the one of another Quillmere folder, and "
           "Quillmere is using it there right now:\n" +
           holder_folder + "\nThis folder:\n" + folder;
}

}  // namespace messages
