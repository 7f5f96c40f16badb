#include "platform/installed_copy.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* folder_name = "quillmere";

std::string with_slash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool absolute(const char* path)
{
    return path && path[0] == '/';
}

}  // namespace

std::optional<std::string> installed_data_folder(const std::string& executable_folder)
{
    const std::filesystem::path bin = std::filesystem::path(executable_folder).lexically_normal();
    // "/usr/bin/" normalises to "/usr/bin/": its last element is empty.
    const std::filesystem::path folder = bin.has_filename() ? bin : bin.parent_path();
    if (folder.filename() != "bin" || folder.parent_path() == folder)
        return std::nullopt;
    const std::filesystem::path data = folder.parent_path() / "share" / folder_name;
    std::error_code error;
    if (!std::filesystem::is_directory(data, error))
        return std::nullopt;
    return with_slash(data.string());
}

std::string user_data_folder(const char* xdg_data_home, const std::string& home)
{
    if (absolute(xdg_data_home))
        return with_slash(xdg_data_home) + folder_name + "/";
    if (!absolute(home.c_str()))
        return {};
    return with_slash(home) + ".local/share/" + folder_name + "/";
}

std::string home_folder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return {};
    return found->pw_dir;
}

bool make_private_folder(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    const std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    const std::filesystem::path parent = (path.has_filename() ? path : path.parent_path()).parent_path();
    if (!parent.empty() && parent != path && !make_private_folder(parent.string()))
        return false;
    // The mode is given at creation, so the folder is never open to others,
    // not even for a moment; the umask can only take bits away.
    if (::mkdir(folder.c_str(), S_IRWXU) == 0)
        return true;
    // Made by someone else meanwhile: as good, if it is a folder.
    return errno == EEXIST && std::filesystem::is_directory(folder, error);
}

}  // namespace platform
