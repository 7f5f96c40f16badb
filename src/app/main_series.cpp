// Repeating messages in the window: their file opened at the start, their
// occurrences handed to the display pass, Enter on an occurrence, and the
// Repeat dialog for the block at the middle.
#include "app/Main.h"

#include <QLineEdit>

#include "app/repeat_dialog.h"
#include "calendar/block_time.h"
#include "messages/mess_list.h"
#include "messages/message_entry.h"
#include "platform/error.h"
#include "series/series_edit.h"
#include "series/series_store.h"
#include "series/series_words.h"
#include "session/sync_runner.h"
#include "widgets/choice_question.h"
#include "widgets/top_level.h"

namespace {

constexpr const char* change_question = "Change only this one, or every one?";
constexpr const char* delete_question = "Delete only this one, this and the later ones, or every one?";
constexpr const char* only_this_one = "Only &this one";
constexpr const char* this_and_later = "This and the &later ones";
constexpr const char* every_one = "&Every one";
constexpr const char* repeat_needs_block =
    "Repeat works on a month, a day, an hour or a quarter-hour that has not begun: zoom in to one first.";

}  // namespace

// The store is created outside the guard and only its reading runs inside, so series_ is set
// whatever the reading meets. The other methods here test just that pointer before they use the
// index.
void TMainForm::open_series()
{
    series_ = std::make_unique<series::t_series_store>(program_folder_);
    widgets::guard(this, [&] { series_->open(settings_.expiry_days, platform::now()); });
}

// Null stands both for no store and for a store without occurrences, so callers need one test. The
// list stays owned by series_.
const messages::t_mess_list* TMainForm::occurrence_texts() const
{
    if (!series_ || series_->index().texts().count() == 0)
        return nullptr;
    return &series_->index().texts();
}

// Needs an open session list, which follow_reminders checks first. The result refers either to the
// session's own list or to reminded_, which the next call fills anew, so it must not be kept
// across calls.
const messages::t_mess_list& TMainForm::reminded_list()
{
    const messages::t_mess_list* occurrences = occurrence_texts();
    if (!occurrences)
        return *session_->list();
    // Each occurrence is reminded as a message is: the reminders read both.
    reminded_ = messages::t_mess_list();
    // The cast gives both entries one type, which a braced list in a range-for must have. The
    // stored messages go in before the occurrences.
    for (const messages::t_mess_list* list : {static_cast<const messages::t_mess_list*>(session_->list()), occurrences})
        for (int i = 0; i < list->count(); ++i) {
            const messages::t_list_itm& r = (*list)[i];
            reminded_.add(std::make_unique<messages::t_list_itm>(r.mess, r.yr, r.mth, r.day, r.hr, r.qtr_hr));
        }
    return reminded_;
}

// Returns true when the entry has been dealt with here, also when the text is unchanged or the
// question was cancelled. False leaves the text to the caller as an ordinary message.
bool TMainForm::enter_on_occurrence(const std::string& text, const calendar::t_block_key& key)
{
    const series::t_occurrence_index::t_place* place = series_ ? series_->index().at(key) : nullptr;
    if (!place)
        return false;
    bool has_inner = false;
    std::string plain;
    session_->list()->find_mess(key.yr, key.mth, key.day, key.hr, key.qtr_hr, has_inner, plain);
    if (!plain.empty())
        return false;  // the edit line holds the block's own message
    if (text == place->text)
        return true;
    // Copied out of the index, so that nothing after the question or during the change relies on
    // place still being valid.
    const std::string uid = place->uid;
    if (text.empty()) {
        const int answer = widgets::ask_choice(this, delete_question, {only_this_one, this_and_later, every_one});
        if (answer < 0)
            return true;
        // The answer is the position in the list given to ask_choice: 0 is this one, 1 this and
        // the later ones, 2 every one. Reordering the captions means reordering this too.
        const series::t_change change = answer == 0   ? series::t_change::deleted_this
                                        : answer == 1 ? series::t_change::deleted_later
                                                      : series::t_change::deleted_every;
        series_->change(
            [&](series::t_series_book& book) {
                if (change == series::t_change::deleted_this)
                    series::delete_this_one(*book.find(uid), key);
                else if (change == series::t_change::deleted_later)
                    series::delete_this_and_later(book, uid, key);
                else
                    series::delete_series(book, uid);
            },
            key, series::log_text(change, text));
    } else {
        // Only two choices here, so 1 means every one, not this and later as in the deletion
        // above.
        const int answer = widgets::ask_choice(this, change_question, {only_this_one, every_one});
        if (answer < 0)
            return true;
        series_->change(
            [&](series::t_series_book& book) {
                if (answer == 0)
                    series::change_this_one(*book.find(uid), key, text);
                else
                    series::change_every_one(*book.find(uid), key, text);
            },
            key, series::log_text(answer == 0 ? series::t_change::this_one : series::t_change::every_one, text));
    }
    // What was typed is stored now: no draft to offer at the close.
    drafts_.drop(key);
    ViewItm->setEnabled(true);
    // Runs after the change, so that the reminders and their timer are worked out from the new
    // occurrences.
    follow_reminders();
    sync_runner_->user_changed();
    return true;
}

void TMainForm::RepeatItmClick()
{
    if (!series_ || !session_->list())
        return;
    // A copy, so the block stays the same one through the dialog and the steps after it.
    const calendar::t_block_key key = centre_blk_key_;
    const series::t_occurrence_index::t_place* place = series_->index().at(key);
    bool has_inner = false;
    std::string plain;
    session_->list()->find_mess(key.yr, key.mth, key.day, key.hr, key.qtr_hr, has_inner, plain);

    series::t_series s;
    // A block's own message goes before an occurrence in the same place: with both there, a new
    // series is begun from the message. Here s is a copy, so a cancelled dialog leaves the book as
    // it was.
    if (place && plain.empty()) {
        // An occurrence: the dialog edits its series.
        s = *series_->book().find(place->uid);
    } else {
        // The throw ends the command before any dialog; add_item runs this handler inside
        // widgets::guard.
        if (!MessageEdit->isVisible() || calendar::level_of(key) < series::first_series_level)
            throw platform::t_error(repeat_needs_block);
        s.first = key;
        s.text = MessageEdit->text().toStdString();
        // A key without a day is a month block and starts as monthly; a day, an hour or a
        // quarter-hour starts as weekly.
        s.rule.frequency = key.day == calendar::unset ? series::t_frequency::monthly : series::t_frequency::weekly;
    }
    const std::optional<series::t_series> chosen = app::edit_series(this, s);
    if (!chosen)
        return;
    // What put_series returns replaces s, and the comparison below uses that text and first block,
    // not those the dialog was opened with.
    series_->change([&](series::t_series_book& book) { s = series::put_series(book, *chosen); }, chosen->first,
                    series::log_text(series::t_change::made, chosen->text,
                                     series::rule_in_words(chosen->rule, chosen->first)));
    sync_runner_->user_changed();
    drafts_.drop(key);
    ViewItm->setEnabled(true);
    // The block's message made into a repeating one does not show twice.
    if (!plain.empty() && plain == s.text && s.first == key)
        enter_message(std::string(), key);
    // Comes after the block's message is emptied, so the reminders do not take up both it and the
    // occurrence.
    follow_reminders();
    CalendarPaintBox->update();
}
