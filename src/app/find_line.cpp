/*
 * Builds a one-line bar as a child of the calendar frame and turns user input into calls on three
 * handlers given at construction. Edits go out through the edit line's signal, while Enter and
 * Escape are caught by an event filter before the edit line handles them. The same filter watches
 * the calendar for resizes, so the bar is placed again without a layout. Results come back the
 * other way, through show_status.
 */
#include "app/find_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "session/find_session.h"

namespace app {

namespace {
constexpr int line_height = 27;
constexpr int line_margin = 3;
constexpr int status_width = 260;
}  // namespace

t_find_line::t_find_line(QFrame* calendar, t_handlers handlers)
    : QFrame(calendar), calendar_(calendar), handlers_(std::move(handlers))
{
    setObjectName(QStringLiteral("FindLine"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(line_margin, line_margin - 1, line_margin, line_margin - 1);
    auto* caption = new QLabel(QStringLiteral("&Find:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("FindEdit"));
    edit_->setAccessibleName(QString::fromLatin1(session::find_line_name));
    caption->setBuddy(edit_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("FindStatus"));
    status_->setMinimumWidth(status_width);
    layout->addWidget(caption);
    layout->addWidget(edit_, 1);
    layout->addWidget(status_);
    edit_->installEventFilter(this);
    calendar_->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so text set by code starts no
    // find.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { handlers_.typed(text); });
    // Hidden explicitly, or showing the calendar would show this child along with it.
    hide();
    follow_calendar();
}

void t_find_line::follow_calendar()
{
    const QRect inside = calendar_->contentsRect();
    // QRect::bottom() is the last row inside, hence the + 1: with rows 1 to 400 the line starts at
    // 374 and its 27 rows end at 400.
    setGeometry(inside.left(), inside.bottom() + 1 - line_height, inside.width(), line_height);
}

void t_find_line::show_status(const QString& text, const QString& read_out)
{
    status_->setText(text);
    // The description is what a screen reader reads of the line after its
    // name; setting it tells the reader it changed.
    if (edit_->accessibleDescription() != read_out)
        edit_->setAccessibleDescription(read_out);
}

bool t_find_line::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == calendar_ && event->type() == QEvent::Resize)
        follow_calendar();
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            handlers_.step(!(key->modifiers() & Qt::ShiftModifier));
            // True stops the key here, so the edit line doesn't act on Enter as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            handlers_.close();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace app
