#include "widgets/question.h"

#include <QMessageBox>

#include "widgets/dialogs.h"

namespace platform {

namespace {
t_question_hook question_hook;
}

bool ask_yes_no(QWidget* parent, const std::string& text)
{
    if (question_hook)
        return question_hook(text);
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(application_title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void set_test_question_hook(t_question_hook hook)
{
    question_hook = std::move(hook);
}

}  // namespace platform
