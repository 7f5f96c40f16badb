#pragma once
// Questions to the user. With Yes and No, No is the default: the answer that
// keeps things as they are is the one Enter or Escape gives.
#include <functional>
#include <string>

class QWidget;

namespace widgets {

// True for Yes.
bool ask_yes_no(QWidget* parent, const std::string& text);

// Test seam: answers every question instead of the user.
using t_question_hook = std::function<bool(const std::string& text)>;
void set_test_question_hook(t_question_hook hook);

// A question with Yes, No and Cancel: Yes the default (Enter), Cancel the
// answer of Escape and of the box's close button.
enum class t_answer { yes, no, cancel };
t_answer ask_yes_no_cancel(QWidget* parent, const std::string& text);

// Test seam: answers every such question instead of the user.
using t_three_way_hook = std::function<t_answer(const std::string& text)>;
void set_test_three_way_hook(t_three_way_hook hook);

}  // namespace widgets
