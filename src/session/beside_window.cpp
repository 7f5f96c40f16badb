#include "session/beside_window.h"

#include <thread>

#include <QCoreApplication>
#include <QMetaObject>

namespace session {

void run_beside_window(std::function<void()> work, std::function<void()> done, std::weak_ptr<void> alive)
{
    std::thread([work = std::move(work), done = std::move(done), alive = std::move(alive)]() mutable {
        work();
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr)
            return;
        // alive is looked at on the window's thread, where its owner lets it go.
        QMetaObject::invokeMethod(
            application,
            [done = std::move(done), alive = std::move(alive)] {
                if (!alive.expired())
                    done();
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace session
