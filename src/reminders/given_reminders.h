#pragma once
// The reminders given within the last day, kept in quillmer.rem beside the
// other files so that no reminder is given twice, whatever the clock does and
// however often the program starts. One line per reminder, tab-separated:
// the five key numbers as in the message file (-1 unset), the moment it was
// given (YYYY-MM-DD HH:MM:SS, local time), the text with backslash, CR and LF
// written as \\, \r and \n. A line that does not read so is left out.
#include <string>
#include <string_view>
#include <vector>

#include "calendar/block_key.h"
#include "platform/datetime.h"

namespace reminders {

inline constexpr const char* given_file_name = "quillmer.rem";
// How long a given reminder is remembered.
inline constexpr double given_kept_days = 1.0;

struct t_given {
    calendar::t_block_key key;
    std::string text;
    platform::t_date_time when = 0;
    bool operator==(const t_given&) const = default;
};

class t_given_reminders {
public:
    bool has(const calendar::t_block_key& key, const std::string& text) const;
    void add(t_given given) { entries_.push_back(std::move(given)); }
    // Forgets the reminders given more than given_kept_days before now (one
    // given "later" than now, before the clock was set back, is kept).
    void forget_old(platform::t_date_time now);
    const std::vector<t_given>& entries() const { return entries_; }

    std::string file_text() const;
    static t_given_reminders from_text(std::string_view bytes);

    // A missing file gives none; an unreadable one raises the file error.
    static t_given_reminders read(const std::string& path);
    // Written whole to a new file and renamed over the old one.
    void write(const std::string& path) const;

private:
    std::vector<t_given> entries_;
};

}  // namespace reminders
