#pragma once
// A question whose answers are named buttons ("Only this one", "Every
// one"), with Cancel beside them: Cancel is what Escape and the close box
// give, so that a slip changes nothing.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace widgets {

// The index of the button chosen, or -1 for Cancel.
int ask_choice(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons);

// Test seam: answers every such question instead of the user.
using t_choice_hook = std::function<int(const std::string& text)>;
void set_test_choice_hook(t_choice_hook hook);

}  // namespace widgets
