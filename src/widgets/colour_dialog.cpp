#include "widgets/colour_dialog.h"

#include <QColorDialog>

#include "widgets/dialog_place.h"

namespace widgets {

using canvas::blue_of;
using canvas::green_of;
using canvas::red_of;
using canvas::rgb;

namespace {
// Shared by all instances, so it stays in force until set_test_answer replaces it.
t_colour_dialog::t_test_answer test_answer;
}

bool t_colour_dialog::execute(QWidget* parent)
{
    if (test_answer)
        return test_answer(*this);
    QColorDialog dialog(parent);
    open_over_owner(dialog);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    // No alpha channel: the settings hold 0x00BBGGRR colours only.
    dialog.setOption(QColorDialog::ShowAlphaChannel, false);
    dialog.setCurrentColor(QColor(static_cast<int>(red_of(color)), static_cast<int>(green_of(color)),
                                  static_cast<int>(blue_of(color))));
    // Returning before color is assigned keeps the old colour on Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QColor chosen = dialog.selectedColor();
    color = rgb(static_cast<unsigned>(chosen.red()), static_cast<unsigned>(chosen.green()),
                static_cast<unsigned>(chosen.blue()));
    return true;
}

void t_colour_dialog::set_test_answer(t_test_answer answer)
{
    // An empty function brings the real dialog back.
    test_answer = std::move(answer);
}

}  // namespace widgets
