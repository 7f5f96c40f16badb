#pragma once
// Where dialogs open: centred on the window they belong to, where the user is
// looking, and never off the screen that holds that window.
#include <vector>

#include <QRect>

class QWidget;

namespace widgets {

// The screens' areas less panels and docks, the primary's first.
std::vector<QRect> available_areas();

// Makes the dialog open centred on its owner's window each time it is shown
// (its size settled by then). A dialog without an owner keeps the place the
// desktop gives it.
void open_over_owner(QWidget& dialog);

}  // namespace widgets
