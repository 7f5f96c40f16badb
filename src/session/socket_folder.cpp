#include "session/socket_folder.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace session {

std::optional<std::string> own_temp_folder(const std::string& temp_root)
{
    if (temp_root.empty())
        return std::nullopt;
    std::string path = temp_root;
    if (path.back() != '/')
        path += '/';
    path += "quillmere-" + std::to_string(::geteuid());
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    // Whoever made it: a link or another user's folder under a name anyone
    // may take in the temporary folder is refused, never followed or used.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    return path;
}

std::optional<std::string> socket_folder(const char* runtime_dir, const std::string& temp_root)
{
    if (runtime_dir && *runtime_dir)
        return std::string(runtime_dir);
    return own_temp_folder(temp_root);
}

}  // namespace session
