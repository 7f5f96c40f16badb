#pragma once
// The one top-level error handler: every event handler runs inside guard(),
// which shows the text of any error in a message box and abandons the rest of
// the event, so that no exception crosses into Qt's event loop.
#include <functional>
#include <string>

class QWidget;

namespace widgets {

// Runs the handler; an error is reported and swallowed. True when the handler
// ran to its end.
bool guard(QWidget* parent, const std::function<void()>& handler);

// The message box of the top-level handler. Tests replace it to see what the
// user would be shown without a modal box.
using t_error_reporter = std::function<void(QWidget* parent, const std::string& text)>;
void set_error_reporter(t_error_reporter reporter);
void report_error(QWidget* parent, const std::string& text);

}  // namespace widgets
