/*
 * Swaps a stored bitmap path that leads nowhere for the program folder's copy, if there is one.
 */
#include "settings/appearance.h"

#include <filesystem>
#include <system_error>

#include "platform/program_folder.h"

namespace settings {

std::string resolved_bitmap_file(const std::string& stored, const std::string& program_folder)
{
    // Passed to the lookups so that a failing one reads as not found instead of throwing.
    std::error_code error;
    const std::filesystem::path file(stored);
    if (stored.empty() || std::filesystem::exists(file, error) || file.filename() != default_bitmap_name)
        return stored;
    const std::string own = platform::own_file(program_folder, default_bitmap_name);
    return std::filesystem::is_regular_file(own, error) ? own : stored;
}

}  // namespace settings
