#include "tool/sync_lock.h"

#include <chrono>
#include <thread>

#include "platform/error.h"

namespace tool {

namespace {
constexpr auto poll_interval = std::chrono::milliseconds(100);
}  // namespace

platform::t_folder_lock wait_for_sync(const caldav_sync::t_sync_paths& paths, int wait_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        platform::t_folder_lock lock;
        switch (lock.acquire(paths.sync_folder())) {
        case platform::t_folder_lock::t_result::held: return lock;
        case platform::t_folder_lock::t_result::unavailable: return platform::t_folder_lock{};
        case platform::t_folder_lock::t_result::busy: break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw platform::t_error(text_sync_running);
        std::this_thread::sleep_for(poll_interval);
    }
}

}  // namespace tool
