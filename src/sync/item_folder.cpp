/*
 * Reads, names, writes and removes the files of the item folder. Listing opens each .ics name in
 * turn and puts it under one of four outcomes, so an item that cannot be read does not stop the
 * rest. Folder and file name are joined as they are, so callers must pass the folder with its
 * closing slash. Writing and removing both look first at what stands at the path: for something
 * that is not a regular file, writing throws and removing quietly does nothing.
 */
#include "sync/item_folder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include "platform/error.h"
#include "platform/text_file.h"
#include "sync/sync_state.h"

namespace caldav_sync {

namespace {

constexpr size_t max_plain_uid = 100;
constexpr const char* item_extension = ".ics";

bool safe_uid_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '@';
}

bool ends_with(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

enum class t_read { ok, too_large, not_plain, unreadable };

// Opens without following a link and reads at most max_item_bytes + 1.
t_read read_item(const std::string& path, std::string& out)
{
    // O_NOFOLLOW makes a link at the name fail with ELOOP. O_NONBLOCK keeps the open from waiting
    // on a named pipe without a writer; the type check below then turns the pipe away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? t_read::not_plain : t_read::unreadable;
    struct stat st {};
    t_read result = t_read::ok;
    // Type and size are asked of the open descriptor, not of the path, so they belong to the file
    // that is read even when the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        result = t_read::unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        result = t_read::not_plain;
    } else if (st.st_size > max_item_bytes) {
        result = t_read::too_large;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = t_read::unreadable;
                break;
            }
            if (n == 0)
                break;
            out.append(buffer, static_cast<size_t>(n));
            // The file may have grown since fstat, so the limit is checked again here. At that
            // point out holds up to one buffer more than the limit, and list_items drops it.
            if (out.size() > static_cast<size_t>(max_item_bytes)) {
                result = t_read::too_large;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

// Whether something other than a regular file stands at the path (a link included).
bool blocked(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

}  // namespace

t_item_listing list_items(const std::string& folder)
{
    t_item_listing out;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!ends_with(name, item_extension))
            continue;
        // Entered before the read, so an item that could not be read still counts as there and the
        // merge does not take it for deleted.
        out.present.insert(name);
        std::string bytes;
        switch (read_item(folder + name, bytes)) {
        case t_read::ok: out.bytes.emplace(name, std::move(bytes)); break;
        case t_read::too_large: out.too_large.push_back(name); break;
        case t_read::not_plain: out.not_plain.push_back(name); break;
        case t_read::unreadable: out.unreadable.push_back(name); break;
        }
    }
    ::closedir(dir);
    return out;
}

namespace {

constexpr char digest_mark = 'u';
constexpr size_t digest_length = 40;

// Whether the UID reads as the name a digest gives, so that it could take
// the name of another UID's item.
bool digest_like(const std::string& uid)
{
    if (uid.size() != digest_length + 1 || uid[0] != digest_mark)
        return false;
    for (size_t i = 1; i < uid.size(); ++i)
        if (!((uid[i] >= '0' && uid[i] <= '9') || (uid[i] >= 'a' && uid[i] <= 'f')))
            return false;
    return true;
}

}  // namespace

std::string item_file_name(const std::string& uid)
{
    // A UID that fails one of these tests gets a digest name. The longest plain name has 100 + 4 =
    // 104 bytes, a digest name at most 1 + 40 + 4 = 45.
    bool plain = !uid.empty() && uid.size() <= max_plain_uid && uid[0] != '.' && !digest_like(uid);
    for (char c : uid)
        plain = plain && safe_uid_char(c);
    return (plain ? uid : digest_mark + digest_of(uid).substr(0, digest_length)) + item_extension;
}

void write_item(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + name;
    if (blocked(path))
        throw platform::t_error(path + ": not a plain file, left as it is");
    platform::write_file_atomically(path, bytes);
}

void remove_item(const std::string& folder, const std::string& name)
{
    const std::string path = folder + name;
    if (blocked(path))
        return;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        throw platform::t_error(path + ": could not be removed");
}

}  // namespace caldav_sync
