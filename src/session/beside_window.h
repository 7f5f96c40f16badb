#pragma once
// Work that may take seconds (a sync's merge expands recurring events from
// the server) runs on a thread of its own; what follows it runs back on the
// window's thread, between events, unless its owner has gone by then.
#include <functional>
#include <memory>

namespace session {

// Runs work on a new thread, then done on the window's thread if alive has
// not expired there. Whatever work touches it owns or shares: the thread is
// not waited for.
void run_beside_window(std::function<void()> work, std::function<void()> done, std::weak_ptr<void> alive);

}  // namespace session
