#pragma once
// The one error type of the program. Engine code raises it with the text the
// user is to see; the top-level handler (top_level.h) shows that text in a
// message box and abandons the rest of the event.
#include <stdexcept>
#include <string>

namespace platform {

class t_error : public std::runtime_error {
public:
    explicit t_error(const std::string& text) : std::runtime_error(text) {}
};

// Texts of the run-time library's errors, kept in one place so that every
// raiser and every test uses the same words.
inline constexpr const char* text_date_encode = "Invalid argument to date encode";
inline constexpr const char* text_time_encode = "Invalid argument to time encode";
inline constexpr const char* text_invalid_numeric = "Invalid numeric input";
inline constexpr const char* text_access_denied = "File access denied";
inline constexpr const char* text_disk_full = "Disk full";
// "I/O error %d" with the system's error number.
std::string io_error_text(int error_number);

// Maps an errno value from a failed file operation to the error the user sees.
[[noreturn]] void raise_file_error(int error_number);

}  // namespace platform
