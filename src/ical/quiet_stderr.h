#pragma once
// libical writes its own warnings to standard error, where they would mix
// with the tool's messages; while one of these lives, standard error goes
// nowhere. The tool has no other thread that could write meanwhile.
namespace ical {

class t_quiet_stderr {
public:
    t_quiet_stderr();
    ~t_quiet_stderr();
    t_quiet_stderr(const t_quiet_stderr&) = delete;
    t_quiet_stderr& operator=(const t_quiet_stderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace ical
