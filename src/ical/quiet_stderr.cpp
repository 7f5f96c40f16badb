/*
 * Points standard error at /dev/null while the object lives, and puts the saved descriptor back at
 * its end.
 */
#include "ical/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace ical {

t_quiet_stderr::t_quiet_stderr()
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0)
        return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    // Without a copy to restore later, standard error stays as it is.
    if (saved_ >= 0)
        ::dup2(null, STDERR_FILENO);
    ::close(null);
}

t_quiet_stderr::~t_quiet_stderr()
{
    if (saved_ < 0)
        return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

}  // namespace ical
