// The edit line: what it lets through, the keys it gives the menu and the
// window, entering its text, and the drafts: text typed but not entered,
// kept per block, asked about when the window closes and kept in their own
// file over an end without a word.
#include "app/Main.h"

#include <limits>
#include <memory>
#include <utility>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/find_line.h"
#include "app/main_sizes.h"
#include "session/sync_runner.h"
#include "messages/activity_log.h"
#include "messages/mess_list.h"
#include "messages/message_entry.h"
#include "messages/one_line.h"
#include "platform/datetime.h"
#include "platform/text_file.h"
#include "session/drafts_file.h"
#include "session/session_texts.h"
#include "session/typed_text.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

using app::main_form::qs;

void TMainForm::build_message_edit()
{
    MessageEdit = new QLineEdit(ButtonPanel);
    MessageEdit->setObjectName(QStringLiteral("MessageEdit"));
    MessageEdit->setGeometry(8, 4, 541, 21);
    MessageEdit->setText(QStringLiteral("xxx"));
    // No limit below what the message file can hold: a longer stored message,
    // entered again unchanged, must not come back cut.
    MessageEdit->setMaxLength(std::numeric_limits<int>::max());
    // What the user types or pastes stays one line of the message file and of
    // the log; a stored text set by the paint pass is shown as it is. The text
    // before each edit is followed whichever of the two signals comes first.
    struct t_edit_texts {
        QString previous, current;
    };
    auto texts = std::make_shared<t_edit_texts>(t_edit_texts{{}, MessageEdit->text()});
    connect(MessageEdit, &QLineEdit::textChanged, this, [texts](const QString& now) {
        texts->previous = std::exchange(texts->current, now);
    });
    connect(MessageEdit, &QLineEdit::textEdited, this, [this, texts](const QString& edited) {
        const QString& before = texts->current == edited ? texts->previous : texts->current;
        const std::string text = edited.toStdString();
        if (messages::breaks_lines(text)) {
            const std::string entered = messages::one_line_edit(before.toStdString(), text);
            if (entered != text) {
                const int cursor = MessageEdit->cursorPosition();
                MessageEdit->setText(qs(entered));
                MessageEdit->setCursorPosition(cursor);
            }
        }
        note_typed();
    });
}

void TMainForm::note_typed()
{
    // A hidden line offers nothing to enter, so what it holds is no draft.
    if (!MessageEdit->isVisible())
        return;
    // Against the stored text as the line shows it: a stored text that is not
    // valid UTF-8 shows with stand-in characters.
    drafts_.typed(centre_blk_key_, MessageEdit->text().toStdString(), qs(shown_message_).toStdString());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && (watched == MessageEdit || watched == FindLine->edit())) {
        // The edit lines would claim Ctrl+C, Ctrl+X and Ctrl+Z for themselves;
        // the menu's commands come first.
        const auto* key_event = static_cast<QKeyEvent*>(event);
        const QKeySequence typed(key_event->keyCombination());
        if (menu_keys_.count(typed)) {
            event->ignore();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key_event = static_cast<QKeyEvent*>(event);
        // A key the focused control ignores travels on to its parents; the
        // window looks at it once, where it first arrives.
        QWidget* receiver = qobject_cast<QWidget*>(watched);
        const bool first_delivery = receiver && receiver->window() == this &&
                                    (receiver == QApplication::focusWidget() ||
                                     (!QApplication::focusWidget() && receiver == this));
        if (first_delivery) {
            FormKeyDown(key_event->key(), key_event->modifiers() & Qt::ShiftModifier,
                        key_event->modifiers() & Qt::ControlModifier);
            // A hidden edit line may keep the focus when nothing else can take
            // it; it offers nothing to enter then.
            if (watched == MessageEdit && MessageEdit->isVisible())
                MessageEditKeyDown(key_event->key());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::MessageEditKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    widgets::guard(this, [&] {
        // A stored text that is not valid UTF-8 shows with stand-in
        // characters; entered again unchanged, it keeps its own bytes.
        const QString typed = MessageEdit->text();
        enter_message(typed == qs(shown_message_) ? shown_message_ : typed.toStdString(), centre_blk_key_);
        CalendarPaintBox->update();
    });
}

void TMainForm::enter_message(const std::string& text, const calendar::t_block_key& key)
{
    if (enter_on_occurrence(text, key))
        return;  // a repeating message's occurrence: changed as the user chose
    if (!messages::enter_message(*session_->list(), key, text))
        return;  // no block at the centre: nothing to store or log
    // Entered, the text is the block's message and no longer a draft.
    drafts_.drop(key);
    note_change(text.empty());
    sync_runner_->user_changed();
    messages::note_entry(session_->unread(), key);
    ViewItm->setEnabled(true);
    messages::log_message(log_path_, key, text);
    follow_reminders();
}

bool TMainForm::settle_drafts()
{
    if (!session_->list())
        return true;
    // Against the list: text stored by an earlier answer of this close, or
    // by another program since, is not asked about again.
    const std::vector<session::t_draft> unstored = drafts_.unstored(*session_->list());
    if (unstored.empty())
        return true;
    asking_about_drafts_ = true;
    const auto answer = widgets::ask_yes_no_cancel(this, session::store_drafts_question(unstored));
    asking_about_drafts_ = false;
    if (answer == widgets::t_answer::cancel)
        return false;
    if (answer == widgets::t_answer::no) {
        drafts_.clear();
        return true;
    }
    // A store that fails keeps the window, as a failed save does; the drafts
    // not stored yet stay.
    return widgets::guard(this, [&] {
        for (const session::t_draft& draft : unstored)
            enter_message(draft.text, draft.key);
    });
}

void TMainForm::take_in_kept_drafts()
{
    std::vector<session::t_draft> kept;
    widgets::guard(this, [&] { session::take_drafts(drafts_path_, settings_.expiry_days, platform::now(), kept); });
    for (const session::t_draft& draft : kept)
        drafts_.typed(draft.key, draft.text, {});
}

bool TMainForm::keep_drafts_quietly(std::string& report)
{
    if (!session_->list())
        return true;
    const std::vector<session::t_draft> unstored = drafts_.unstored(*session_->list());
    if (unstored.empty())
        return true;
    const auto failure = session::failure_of([&] {
        session::save_drafts(drafts_path_, unstored, platform::permission_bits(message_path_));
    });
    if (!failure)
        return true;
    report += "Quillmere: the texts you typed and did not enter could not be kept in " + drafts_path_ + ": " +
              *failure + "\n";
    return false;
}
