#pragma once
// The reading of an .ics file for File > Import... and for a file opened
// from the file manager: on a thread of its own, since a big file or its
// recurrences (expanded in a child process) take seconds, and the window
// never waits for it. One reading at a time; its outcome comes back on the
// window's thread.
#include <functional>
#include <string>
#include <thread>

#include <QObject>

#include "ical/ical_import.h"
#include "platform/datetime.h"

namespace session {

struct t_import_outcome {
    std::string path;
    bool ask_first = false;  // opened from outside: the user is asked before anything is added
    platform::t_date_time now = 0;  // the moment the file was read at
    // Its recurring events described too, for the repeating messages they give.
    ical::t_ical_reading reading;
    std::string error;  // why the file could not be read, when it could not
};

class t_import_runner : public QObject {
public:
    using t_outcome = t_import_outcome;
    using t_done = std::function<void(t_outcome&)>;

    t_import_runner(QObject* parent, t_done done);
    ~t_import_runner() override;

    // False when a reading is already under way (nothing started).
    bool read(const std::string& path, platform::t_date_time now, bool ask_first);
    bool reading() const { return reading_; }

private:
    t_done done_;
    std::thread worker_;
    bool reading_ = false;
};

}  // namespace session
