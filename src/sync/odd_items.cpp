#include "sync/odd_items.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/error.h"

namespace caldav_sync {

namespace {

// Whether the bytes are UTF-8 as vdirsyncer decodes them: no stray or
// overlong sequence, no surrogate, nothing past U+10FFFF, no NUL.
bool utf8_text(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        const size_t length = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80)
                return false;
        const auto next = static_cast<unsigned char>(bytes[i + 1]);
        if ((c == 0xe0 && next < 0xa0) || (c == 0xed && next > 0x9f) || (c == 0xf0 && next < 0x90) ||
            (c == 0xf4 && next > 0x8f))
            return false;
        i += length;
    }
    return true;
}

// Moves the entry to the folder under its name, or its name and a number
// where that is taken. A link is moved as a link: its target is not touched.
void move_aside(const std::string& from_folder, const std::string& to_folder, const std::string& name)
{
    const std::string from = from_folder + name;
    for (int n = 0; n < 1000; ++n) {
        const std::string to = to_folder + name + (n == 0 ? "" : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return;
        if (errno != EEXIST)
            break;
    }
    throw platform::t_error(from + ": could not be moved to " + to_folder + " (" + std::strerror(errno) +
                            "); nothing was synced");
}

}  // namespace

std::string set_aside_folder(const t_sync_paths& paths)
{
    return paths.sync_folder() + set_aside_folder_name + "/";
}

std::vector<std::string> set_aside_odd_items(const t_sync_paths& paths, t_item_listing& listing)
{
    std::vector<std::string> odd = listing.not_plain;
    for (const auto& [name, bytes] : listing.bytes)
        if (!utf8_text(bytes))
            odd.push_back(name);
    if (odd.empty())
        return odd;
    const std::string aside = set_aside_folder(paths);
    struct stat st {};
    if ((::mkdir(aside.c_str(), 0700) != 0 && errno != EEXIST) || ::lstat(aside.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        throw platform::t_error(aside + ": could not be made a folder; nothing was synced");
    for (const std::string& name : odd) {
        move_aside(paths.items(), aside, name);
        listing.bytes.erase(name);
        listing.present.erase(name);
    }
    listing.not_plain.clear();
    return odd;
}

}  // namespace caldav_sync
