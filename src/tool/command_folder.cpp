/*
 * Settles the folder a command works on, and refuses one that is empty, is no directory or cannot
 * be made absolute.
 */
#include "tool/command_folder.h"

#include <filesystem>

#include "platform/error.h"
#include "platform/program_folder.h"

namespace tool {

messages::t_folder_files command_folder(const std::optional<std::string>& given)
{
    std::string folder = given ? *given : platform::made_program_folder();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        throw platform::t_error("no such folder: " + (given ? *given : folder));
    folder = std::filesystem::absolute(folder, error).lexically_normal().string();
    if (error)
        throw platform::t_error("no such folder: " + (given ? *given : folder));
    // Normalising keeps a trailing "/", so one is added only where it is missing.
    if (folder.back() != '/')
        folder += '/';
    return {folder};
}

}  // namespace tool
