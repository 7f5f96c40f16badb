// Find: the find line over the calendar, what it lights up and the steps
// from found block to found block. The search itself is the session's
// (session/find_session.h); the line only shows it.
#include "app/Main.h"

#include <QLabel>
#include <QLineEdit>

#include "session/calendars_runner.h"
#include "app/find_line.h"
#include "app/main_sizes.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "navigation/find_order.h"
#include "platform/datetime.h"
#include "session/find_session.h"
#include "session/find_sources.h"
#include "widgets/top_level.h"

using app::main_form::qs;

// Each handler runs inside widgets::guard because it is called from Qt's event handling, where an
// exception must not pass through.
void TMainForm::build_find_line()
{
    find_ = std::make_unique<session::t_find_session>();
    FindLine = new app::t_find_line(
        CalendarPanel, {[this](const QString& text) { widgets::guard(this, [&] { find_typed(text); }); },
                        [this](bool forward) { widgets::guard(this, [&] { find_step(forward); }); },
                        [this] { widgets::guard(this, [&] { close_find(); }); }});
}

// Dereferences the message list, so a caller checks session_->list() first, as find_typed and
// find_step do. The calendars are null until their runner has been made.
session::t_find_places TMainForm::find_places() const
{
    return {*session_->list(), occurrence_texts(), calendars_runner_ ? &calendars_runner_->shown() : nullptr};
}

bool TMainForm::find_open() const { return FindLine && FindLine->isVisible(); }

void TMainForm::FindItmClick()
{
    if (!session_->list())
        return;
    // Shown before find_typed runs: find_shown writes no status while the line is hidden.
    FindLine->show();
    FindLine->raise();
    FindLine->edit()->setFocus(Qt::ShortcutFocusReason);
    FindLine->edit()->selectAll();
    // Opened again, the line finds what it shows once more.
    find_typed(FindLine->edit()->text());
}

void TMainForm::FindNextItmClick()
{
    // Opening also runs the query again, so the step below has something to step through. Without
    // a message list the line stays closed and find_step returns at its first check.
    if (!find_open())
        FindItmClick();
    find_step(true);
}

void TMainForm::FindPrevItmClick()
{
    if (!find_open())
        FindItmClick();
    find_step(false);
}

void TMainForm::find_typed(const QString& text)
{
    if (!session_->list())
        return;
    // The query is set before find_shown, which reads the status from find_.
    find_->set_query(text.toStdString(), find_places(), platform::now());
    find_shown();
    CalendarPaintBox->update();
}

void TMainForm::find_step(bool forward)
{
    if (!find_open() || !block_mover_ || !session_->list())
        return;
    // One moment serves the whole step, so following, stepping and the status agree even if the
    // clock passes into a new block meanwhile.
    const platform::t_date_time now = platform::now();
    const session::t_find_places places = find_places();
    // Messages may have changed since the query was typed; find_ is given the present places
    // before it looks for the next block.
    find_->follow(places, now);
    const auto reached = find_->step(centre_blk_key_, now, forward);
    // With no block to go to, the view stays where it is and the status is told for the centre
    // block.
    if (!reached) {
        find_shown();
        return;
    }
    navigation::show_found_block(*block_mover_, reached->key, platform::decode_date(now).year);
    find_->reached(reached->key, session::found_texts(places, reached->key));
    // Asked for the reached key itself, so the status doesn't depend on centre_blk_key_ having
    // been updated by the move.
    FindLine->show_status(qs(find_->status(reached->key, now)), qs(find_->read_out(reached->key, now)));
    CalendarPaintBox->update();
}

void TMainForm::close_find()
{
    // Clears the find but leaves the typed text in the edit line, which is what FindItmClick
    // searches for when the line opens again.
    FindLine->hide();
    find_->clear();
    // The view stays; the keyboard goes back where typing goes.
    if (MessageEdit->isVisible())
        MessageEdit->setFocus(Qt::OtherFocusReason);
    else
        CalendarPaintBox->setFocus(Qt::OtherFocusReason);
    CalendarPaintBox->update();
}

void TMainForm::find_shown()
{
    if (!find_open())
        return;
    const platform::t_date_time now = platform::now();
    FindLine->show_status(qs(find_->status(centre_blk_key_, now)), qs(find_->read_out(centre_blk_key_, now)));
}
