#pragma once
// A question with Yes and No, No the default: the answer that keeps things as
// they are is the one Enter or Escape gives.
#include <functional>
#include <string>

class QWidget;

namespace platform {

// True for Yes.
bool ask_yes_no(QWidget* parent, const std::string& text);

// Test seam: answers every question instead of the user.
using t_question_hook = std::function<bool(const std::string& text)>;
void set_test_question_hook(t_question_hook hook);

}  // namespace platform
