/*
 * Puts bytes into a fresh private file, tests whether a folder accepts new files, and clears out
 * temporaries left in a folder. A rescue runs in a fixed order: the folder path comes from the
 * environment, its missing folders are made, a name is claimed by exclusive creation, and
 * finish_file then fills and closes the file. Failures on that path are raised, while the test and
 * the clean-up report through their return values. No state is kept between calls.
 */
#include "platform/session_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/text_file.h"

namespace platform {

namespace {

constexpr mode_t private_folder_mode = 0700;
constexpr mode_t rescue_file_mode = 0600;
constexpr int max_same_second_rescues = 1000;

// Writes, flushes and closes; any failure closes the descriptor and raises.
void finish_file(int fd, std::string_view bytes)
{
    try {
        write_all(fd, bytes);
        if (::fsync(fd) != 0)
            raise_file_error(errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // The close stands outside the try block, so a failing close is reported without the handler
    // closing the same descriptor again.
    if (::close(fd) != 0)
        raise_file_error(errno);
}

std::string home_folder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    // Reached when HOME is unset or empty; the root folder is the last resort for a user without
    // an entry.
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

// Creates every missing folder of the path, each for the user alone.
void make_folders(const std::string& path)
{
    // The search starts at 1 to pass over the leading slash. Only parts that end before a slash
    // are made, so the path must end in one: "/a/b/" makes "/a", then "/a/b".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), private_folder_mode) != 0 && errno != EEXIST)
            raise_file_error(errno);
    }
}

bool all_digits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// ".NAME.PID.N.tmp" for one of the names.
bool is_stale_temporary(std::string_view entry, const std::vector<std::string>& names)
{
    constexpr std::string_view suffix = ".tmp";
    // The length test comes first, as the subtraction after it would wrap round for an entry
    // shorter than the suffix.
    if (entry.size() < 2 + suffix.size() || entry[0] != '.' ||
        entry.substr(entry.size() - suffix.size()) != suffix)
        return false;
    entry.remove_prefix(1);
    entry.remove_suffix(suffix.size());
    for (const std::string& name : names) {
        if (entry.size() <= name.size() + 1 || entry.substr(0, name.size()) != name || entry[name.size()] != '.')
            continue;
        const std::string_view numbers = entry.substr(name.size() + 1);
        const auto dot = numbers.find('.');
        // With the name "quillmer.rem", ".quillmer.rem.412.7.tmp" leaves "412.7", which splits
        // into "412" and "7" and matches. A further part, as in "412.7.1", fails because "7.1"
        // holds a dot.
        if (dot != std::string_view::npos && all_digits(numbers.substr(0, dot)) &&
            all_digits(numbers.substr(dot + 1)))
            return true;
    }
    return false;
}

}  // namespace

std::string rescue_folder()
{
    // Only an absolute path counts: a relative one would depend on the folder
    // the program happened to be started from.
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base = state && state[0] == '/' ? std::string(state) : home_folder() + "/.local/state";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/quillmere/";
}

std::string write_rescue_copy(std::string_view bytes, t_date_time moment, unsigned cap)
{
    const std::string folder = rescue_folder();
    make_folders(folder);
    const t_date date = decode_date(moment);
    const t_time time = decode_time(moment);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", date.year, date.month, date.day, time.hour,
                  time.minute, time.second);
    for (int n = 1; n <= max_same_second_rescues; ++n) {
        std::string path = folder + "quillmer-" + stamp;
        if (n > 1)
            path.append(1, '-').append(std::to_string(n));
        path += ".dat";
        // O_EXCL makes the test and the creation one step, so a file or link already under that
        // name gives EEXIST and the next number is tried. The cap can only take bits away: 0600
        // with a cap of 0440 gives 0400, and this descriptor can still write.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          rescue_file_mode & static_cast<mode_t>(cap));
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            raise_file_error(errno);
        }
        finish_file(fd, bytes);
        return path;
    }
    // Every name for this second was taken, from the plain one to the one ending in "-1000".
    raise_file_error(EEXIST);
}

bool folder_takes_new_files(const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
#ifdef O_TMPFILE
    const int fd = ::open(path.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // File systems without unnamed files fall back to the permission test.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return false;
#endif
    // Making an entry in a folder needs both write and search permission on it.
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

int remove_stale_temporaries(const std::string& folder, const std::vector<std::string>& names)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    // Entries are examined and removed relative to the open folder, so both calls act on the
    // folder being listed. The descriptor belongs to dir and goes with closedir.
    const int dir_fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!is_stale_temporary(entry->d_name, names))
            continue;
        // Only plain files: a folder or a link of that name is not ours.
        struct stat info {};
        if (::fstatat(dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(dir_fd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace platform
