// Any bytes as a message file: the reader must stop with one of its own
// errors or read to the end, and what it read and left unread must come back
// the same from the file a save would write.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "messages/message_file.h"
#include "platform/datetime.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool same_records(const messages::t_mess_list& a, const messages::t_mess_list& b)
{
    if (a.count() != b.count())
        return false;
    for (int i = 0; i < a.count(); ++i)
        if (a[i].key() != b[i].key() || a[i].mess != b[i].mess)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::set<std::string> errors = {"Invalid numeric input", "Invalid argument to date encode",
                                                 "Invalid argument to time encode"};
    const std::string file(reinterpret_cast<const char*>(data), size);
    const double before_everything = platform::encode_date(1, 1, 1) - 100;
    const auto first = messages::read_message_text(file, 7, before_everything);
    check(!first.error || errors.count(*first.error) == 1);
    check(first.unread.bytes.size() <= file.size());
    check(file.compare(file.size() - first.unread.bytes.size(), std::string::npos, first.unread.bytes) == 0);

    const std::string saved = messages::message_file_text(first.mess_list, first.unread.bytes);
    const auto second = messages::read_message_text(saved, 7, before_everything);
    check(same_records(first.mess_list, second.mess_list));
    check(first.error == second.error);
    check(first.unread.bytes == second.unread.bytes);

    // Expiry may only take records away, never change the rest.
    const auto expired = messages::read_message_text(file, 7, platform::encode_date(1997, 3, 9));
    check(expired.mess_list.count() <= first.mess_list.count());
    check(expired.backup == first.backup && expired.unread.bytes == first.unread.bytes);
    return 0;
}
