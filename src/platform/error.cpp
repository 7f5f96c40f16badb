/*
 * Turns errno values into the program's error: refused access and exhausted space, quota or file
 * size get fixed texts, any other value a text with its number.
 */
#include "platform/error.h"

#include <cerrno>

namespace platform {

std::string io_error_text(int error_number)
{
    return "I/O error " + std::to_string(error_number);
}

void raise_file_error(int error_number)
{
    switch (error_number) {
    case EACCES:
    case EPERM:
    case EROFS:
        throw t_error(text_access_denied);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        throw t_error(text_disk_full);
    default:
        throw t_error(io_error_text(error_number));
    }
}

}  // namespace platform
