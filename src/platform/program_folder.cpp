#include "platform/program_folder.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace {
std::optional<std::string> test_folder;
}

std::string folder_of(const std::string& executable_path)
{
    const auto cut = executable_path.find_last_of('/');
    if (cut == std::string::npos)
        return {};
    return executable_path.substr(0, cut + 1);
}

std::string program_folder()
{
    if (test_folder)
        return *test_folder;
    // The kernel's link names the running executable whatever the current
    // folder or the name it was started by.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return folder_of(path.string());
}

void set_test_program_folder(std::optional<std::string> folder)
{
    test_folder = std::move(folder);
}

}  // namespace platform
