/*
 * Reads an iCalendar file on a worker thread and posts the outcome to the thread this object lives
 * in. Calls to read() belong on that thread: reading_ is used only there and so needs no lock.
 */
#include "session/import_runner.h"

#include <exception>
#include <memory>

#include <QMetaObject>

#include "session/ical_transfer.h"

namespace session {

t_import_runner::t_import_runner(QObject* parent, t_done done) : QObject(parent), done_(std::move(done)) {}

t_import_runner::~t_import_runner()
{
    // Waits for a reading still under way, since the worker uses this object.
    if (worker_.joinable())
        worker_.join();
}

bool t_import_runner::read(const std::string& path, platform::t_date_time now, bool ask_first)
{
    if (reading_)
        return false;
    reading_ = true;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (worker_.joinable())
        worker_.join();
    worker_ = std::thread([this, path, now, ask_first] {
        auto outcome = std::make_shared<t_outcome>();
        outcome->path = path;
        outcome->ask_first = ask_first;
        outcome->now = now;
        try {
            ical::t_import_options options;
            options.now = now;
            // As the command's import without --expand: a recurring event a
            // series holds becomes one repeating message.
            options.describe_recurring = true;
            outcome->reading = session::read_ical_path(path, options);
        } catch (const std::exception& e) {
            outcome->error = e.what();
        }
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                reading_ = false;
                done_(*outcome);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace session
