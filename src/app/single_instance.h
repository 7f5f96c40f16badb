#pragma once
// The running copy's side of a second start: it listens on the folder's
// instance socket and, asked, brings its window forward.
#include <string>

#include "session/instance_listener.h"

class QWidget;

namespace app {

// The listener lives in the session; the window's start uses it under this name.
using t_instance_listener = session::t_instance_listener;

// Shows the window (restored if it was minimised), raises it and asks the
// desktop to activate it; on Wayland the activation token handed over from
// the second copy is what lets the desktop allow that. An open dialog of the
// window's comes forward with it.
void bring_forward(QWidget& window, const std::string& token);

}  // namespace app
