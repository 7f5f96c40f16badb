/*
 * Fills in the default bitmap path and limits zoom values to 0..9: -3 becomes 0, 12 becomes 9.
 */
#include "settings/settings.h"

#include <algorithm>

#include "platform/program_folder.h"

namespace settings {

t_settings default_settings(const std::string& program_folder)
{
    t_settings s;
    s.background_bitmap_file = platform::own_file(program_folder, default_bitmap_name);
    return s;
}

int clamped_zoom_setting(int32_t value)
{
    return std::clamp<int32_t>(value, 0, 9);
}

}  // namespace settings
