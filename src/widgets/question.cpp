/*
 * Puts modal questions to the user and turns the button pressed into a plain value. Each ask
 * function first looks at its own file-scope hook and, when one is set, returns that hook's answer
 * without building a box. A hook stays in force for the rest of the process until it is replaced;
 * setting an empty one brings the box back.
 */
#include "widgets/question.h"

#include <QMessageBox>

#include "widgets/dialogs.h"

namespace widgets {

namespace {
t_question_hook question_hook;
t_three_way_hook three_way_hook;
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

t_answer ask_yes_no_cancel(QWidget* parent, const std::string& text)
{
    if (three_way_hook)
        return three_way_hook(text);
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(application_title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return t_answer::yes;
    case QMessageBox::No:
        return t_answer::no;
    // Cancel lands here with whatever else exec() returns, so nothing but an explicit Yes or No
    // decides.
    default:
        return t_answer::cancel;
    }
}

void set_test_three_way_hook(t_three_way_hook hook)
{
    three_way_hook = std::move(hook);
}

void set_test_question_hook(t_question_hook hook)
{
    question_hook = std::move(hook);
}

}  // namespace widgets
