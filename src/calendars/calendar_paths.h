#pragma once
// Where a program folder keeps its other calendars: their configuration in
// quillmer.cal, and their copies (one vdir each: a folder of .ics items)
// under quillmer.calendars/, beside a work folder per calendar in which a
// refresh fetches the feed before it replaces the copy.
#include <string>

#include "calendars/calendar_config.h"

namespace calendars {

inline constexpr const char* config_file_name = "quillmer.cal";
inline constexpr const char* copies_folder_name = "quillmer.calendars";

struct t_calendar_paths {
    std::string folder;  // the program folder, with its trailing "/"
    std::string config() const { return folder + config_file_name; }
    std::string copies() const { return folder + copies_folder_name + "/"; }
    std::string copy(const t_calendar_entry& c) const { return copies() + c.folder + "/"; }
    std::string work(const t_calendar_entry& c) const { return copies() + c.folder + ".fetch/"; }
};

}  // namespace calendars
