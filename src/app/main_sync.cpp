// The two-way sync's hooks into the window: the list it reads, the changes
// it brings in (drawn and logged), its notices, the mark beside the date and
// time panel while the machines do not agree, and File > Sync Now.
#include "app/Main.h"

#include <QFrame>
#include <QLabel>

#include "session/sync_runner.h"
#include "platform/datetime.h"
#include "series/series_store.h"
#include "session/sync_texts.h"

namespace {
constexpr int sync_mark_size = 16;
constexpr int sync_mark_gap = 6;
constexpr const char* sync_mark_name = "Sync";
}  // namespace

void TMainForm::connect_sync()
{
    // The runner takes the window as its parent. It must exist before show_sync_state runs at the
    // end, since that reads it, and so must the SyncMark label.
    sync_runner_ = new session::t_sync_runner(
        this, program_folder_,
        {[this] { return session_->list(); },
         [this](const auto& changes) {
             // update() only queues a paint, so asking for it before the changes are applied still
             // draws the list as it is afterwards.
             CalendarPaintBox->update();
             ViewItm->setEnabled(true);
             return session::apply_sync_changes(*session_, log_path_, changes);
         },
         [this](const std::string& text) { show_notice(text); },
         [this] { show_sync_state(); },
         [this]() -> const series::t_series_book* {
             // Null while there is no series store or it cannot be read, so that an unreadable
             // store is not passed on as a book.
             return series_ && series_->readable() ? &series_->book() : nullptr;
         },
         [this](const auto& changes) {
             caldav_sync::save_series_changes(*series_, changes);
             CalendarPaintBox->update();
             ViewItm->setEnabled(true);
             follow_reminders();
         }});
    SyncMark = new QLabel(QStringLiteral("!"), DateTimePanel->parentWidget());
    SyncMark->setObjectName(QStringLiteral("SyncMark"));
    SyncMark->setAlignment(Qt::AlignCenter);
    SyncMark->setFixedSize(sync_mark_size, sync_mark_size);
    SyncMark->setStyleSheet(QStringLiteral("QLabel { background: #c0392b; color: white; font-weight: bold; "
                                           "border-radius: 8px; }"));
    SyncMark->setAccessibleName(QString::fromLatin1(sync_mark_name));
    SyncNowItm->setEnabled(sync_runner_->configured());
    show_sync_state();
}

void TMainForm::show_sync_state()
{
    const bool disagree = sync_runner_->configured() && !sync_runner_->in_step();
    const QString text =
        QString::fromStdString(session::not_synced_text(sync_runner_->last_success(), platform::now()));
    SyncMark->setToolTip(text);
    SyncMark->setAccessibleDescription(text);
    // Placed before it is made visible, so that it does not appear first at an old position.
    place_sync_mark();
    SyncMark->setVisible(disagree);
}

void TMainForm::place_sync_mark()
{
    // Nothing can be placed until connect_sync has made the label.
    if (SyncMark == nullptr)
        return;
    const QRect panel = DateTimePanel->geometry();
    // QRect::right() is the last column inside the panel, hence the + 1. A panel at x 10 and 205
    // wide ends at 214, so the mark starts at 221. With height 25 and top 0 the centre is 12 and
    // the mark's top is 4.
    SyncMark->move(panel.right() + 1 + sync_mark_gap, panel.center().y() - sync_mark_size / 2);
}

void TMainForm::SyncNowItmClick() { sync_runner_->sync_now(); }

void TMainForm::sync_now_asked() { sync_runner_->sync_now(); }
