#include "platform/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/installed_copy.h"

namespace platform {

namespace {

std::optional<std::string> test_folder;

std::string executable_folder()
{
    // The kernel's link names the running executable whatever the current
    // folder or the name it was started by.
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return folder_of(path.string());
}

// Worked out once: every part of the program (the lock, the window, the
// commands) must agree on one folder for the whole run.
const t_copy_folders& running_copy()
{
    static const t_copy_folders folders = copy_folders(executable_folder(), std::getenv("XDG_DATA_HOME"),
                                                       home_folder());
    return folders;
}

}  // namespace

std::string folder_of(const std::string& executable_path)
{
    const auto cut = executable_path.find_last_of('/');
    if (cut == std::string::npos)
        return {};
    return executable_path.substr(0, cut + 1);
}

t_copy_folders copy_folders(const std::string& executable_folder, const char* xdg_data_home,
                            const std::string& home)
{
    if (const auto data = installed_data_folder(executable_folder))
        return {user_data_folder(xdg_data_home, home), *data, true};
    return {executable_folder, executable_folder, false};
}

std::string program_folder()
{
    if (test_folder)
        return *test_folder;
    return running_copy().files;
}

void set_test_program_folder(std::optional<std::string> folder)
{
    test_folder = std::move(folder);
}

std::string made_program_folder()
{
    if (runs_installed())
        // A folder that cannot be made is reported where its files are
        // first written, as for any folder that takes no files.
        make_private_folder(running_copy().files);
    return program_folder();
}

std::string own_file(const std::string& folder, const std::string& name)
{
    const std::string beside = folder + name;
    if (!runs_installed() || folder != running_copy().files)
        return beside;
    std::error_code error;
    return std::filesystem::exists(beside, error) ? beside : running_copy().data + name;
}

bool runs_installed()
{
    return !test_folder && running_copy().installed;
}

std::string folder_in_use_text()
{
    const std::string folder = program_folder();
    if (runs_installed())
        return "\nThis installed copy keeps your files in your data folder " + folder + "\n";
    return "\nThis copy keeps its files in its own folder " + (folder.empty() ? std::string(".") : folder) + "\n";
}

}  // namespace platform
