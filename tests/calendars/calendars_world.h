#pragma once
// Feeds and copies for the calendar model's tests.
#include <filesystem>
#include <string>

#include "platform/text_file.h"

namespace test_support {

inline std::string feed_of(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//feed//EN\r\n" + body + "END:VCALENDAR\r\n";
}

inline std::string all_day_event(const std::string& uid, const std::string& date, const std::string& summary,
                                 const std::string& more = "")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n";
}

// An item of a vdir: one file holding one event, as vdirsyncer writes it.
inline void put_item(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(folder);
    platform::write_file_atomically(folder + name, bytes);
}

}  // namespace test_support
