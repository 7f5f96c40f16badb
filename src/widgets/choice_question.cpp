#include "widgets/choice_question.h"

#include <QMessageBox>
#include <QPushButton>

#include "widgets/dialogs.h"

namespace widgets {

namespace {
t_choice_hook choice_hook;
}

int ask_choice(QWidget* parent, const std::string& text, const std::vector<std::string>& buttons)
{
    if (choice_hook)
        return choice_hook(text);
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(application_title), QString::fromStdString(text),
                    QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> choices;
    for (const std::string& caption : buttons)
        choices.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::AcceptRole));
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(cancel);
    if (!choices.empty())
        box.setDefaultButton(static_cast<QPushButton*>(choices.front()));
    box.exec();
    for (size_t i = 0; i < choices.size(); ++i)
        if (box.clickedButton() == choices[i])
            return static_cast<int>(i);
    return -1;
}

void set_test_choice_hook(t_choice_hook hook)
{
    choice_hook = std::move(hook);
}

}  // namespace widgets
