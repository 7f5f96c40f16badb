/*
 * Finds out which process holds a flock() on a file and through which path it opened that file.
 * The lock table is searched for the file's device and inode, which gives a process id; that
 * process's open descriptors are then searched for the same pair, and the link of the match gives
 * the path. A step that fails gives nothing instead of an error.
 */
#include "platform/lock_holder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// A table that cannot be opened reads as empty text, in which no holder is found.
std::string read_table(const char* path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::optional<std::string> path_of_open_file(long pid, uint64_t device, uint64_t inode)
{
    const std::string fd_folder = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* dir = ::opendir(fd_folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string link = fd_folder + entry->d_name;
        // stat() follows the descriptor's link to the open file itself, so the match holds even
        // after its name was removed or given to another file.
        struct stat info {};
        if (entry->d_name[0] == '.' || ::stat(link.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_dev != device || info.st_ino != inode)
            continue;
        char target[4096];
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        std::string path(target, static_cast<size_t>(length));
        // A name since replaced by a save still tells the folder.
        const std::string deleted = " (deleted)";
        if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
            path.resize(path.size() - deleted.size());
        found = path;
        break;
    }
    ::closedir(dir);
    return found;
}

}  // namespace

std::optional<long> flock_holder_in(const std::string& locks_table, uint64_t device, uint64_t inode)
{
    std::istringstream lines(locks_table);
    std::string line;
    while (std::getline(lines, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF"; a waiter's
        // line has "->" after its number and holds nothing.
        if (line.find("->") != std::string::npos || line.find("FLOCK") == std::string::npos)
            continue;
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, id;
        fields >> number >> kind >> mode >> access >> pid >> id;
        // The id is major and minor in hexadecimal, then the inode in decimal: fd:01:123456 is
        // device 253:1, inode 123456.
        unsigned major_no = 0, minor_no = 0;
        unsigned long long ino = 0;
        if (std::sscanf(id.c_str(), "%x:%x:%llu", &major_no, &minor_no, &ino) != 3)
            continue;
        char* end = nullptr;
        const long holder = std::strtol(pid.c_str(), &end, 10);
        // A process id that is not wholly a number, or not above zero, is passed over.
        if (ino == inode && ::makedev(major_no, minor_no) == device && end && *end == '\0' && holder > 0)
            return holder;
    }
    return std::nullopt;
}

std::optional<std::string> flock_holder_path(uint64_t device, uint64_t inode)
{
    const auto pid = flock_holder_in(read_table("/proc/locks"), device, inode);
    if (!pid)
        return std::nullopt;
    return path_of_open_file(*pid, device, inode);
}

}  // namespace platform
