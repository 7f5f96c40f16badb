#pragma once
// The Repeat dialog: the text and the rule of a repeating message, built
// with controls, with the rule in words and the next occurrences shown as it
// is built.
#include <array>
#include <functional>
#include <optional>

#include <QDialog>

#include "series/series.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace app {

class t_repeat_dialog : public QDialog {
public:
    // s: the series to edit, or a new one with its first block and text.
    t_repeat_dialog(QWidget* parent, const series::t_series& s);

    // The series as the controls give it.
    series::t_series chosen() const;

    // The controls, for the tests and for reading out.
    QLineEdit* text_edit = nullptr;
    QComboBox* frequency = nullptr;
    QSpinBox* every = nullptr;
    std::array<QCheckBox*, series::weekdays_per_week> weekdays{};
    QComboBox* ends = nullptr;
    QDateEdit* until = nullptr;
    QSpinBox* count = nullptr;
    QLabel* words = nullptr;
    QLabel* next = nullptr;

private:
    void build(const series::t_series& s);
    void show_rule();

    series::t_series series_;
    // The frequencies the first block allows, in the order of the box.
    std::vector<std::pair<series::t_frequency, bool>> choices_;
};

// Shows the dialog; the series as set on OK, nothing on Cancel.
std::optional<series::t_series> edit_series(QWidget* parent, const series::t_series& s);

// Test seam: takes the dialog's place and answers for the user.
using t_repeat_hook = std::function<std::optional<series::t_series>(const series::t_series& s)>;
void set_test_repeat_hook(t_repeat_hook hook);

}  // namespace app
