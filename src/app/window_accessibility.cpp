/*
 * Gives screen readers words for a window that is mostly painted. The constructor names the
 * controls and marks the date and time panel with a property, by which the factory recognises it
 * and has its labels read as one text. After that centre_shown is told of the block in the centre
 * and passes on only what differs from what was last told.
 */
#include "app/window_accessibility.h"

#include <vector>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "session/accessible_texts.h"

namespace app {

namespace {

constexpr const char* one_text_property = "quillmere_one_text";

// A frame of labels read as one text: the labels' texts in their order, and
// no children of its own to walk through.
class t_one_text : public QAccessibleWidget {
public:
    explicit t_one_text(QWidget* frame) : QAccessibleWidget(frame, QAccessible::StaticText) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // Built from the labels at each request, so it needs no updating of its own. Only direct
    // children count, in the order they were added to the frame.
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        std::vector<std::string> texts;
        for (const QLabel* label : widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            texts.push_back(label->text().toStdString());
        return QString::fromStdString(session::panel_text(texts));
    }
};

QAccessibleInterface* one_text_factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // A widget without the property gives false, and the null returned then lets Qt go on to its
    // other factories.
    if (widget && widget->property(one_text_property).toBool())
        return new t_one_text(widget);
    return nullptr;
}

void tell(QWidget* widget, QAccessible::Event change)
{
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

t_window_accessibility::t_window_accessibility(QWidget* calendar, QLineEdit* message_edit, QFrame* date_time_panel)
    : calendar_(calendar), message_edit_(message_edit), panel_(date_time_panel)
{
    // Factories belong to the whole process, so the static makes a second window reuse the first
    // one's registration.
    static const bool installed = [] {
        QAccessible::installFactory(one_text_factory);
        return true;
    }();
    (void)installed;
    panel_->setProperty(one_text_property, true);
    calendar_->setAccessibleName(QString::fromLatin1(session::calendar_name));
    message_edit_->setAccessibleName(QString::fromStdString(session::message_edit_name({})));
}

void t_window_accessibility::centre_shown(const calendar::t_block_key& key, const std::string& message, bool zooming,
                                          const calendars::t_shown_calendars& others)
{
    // Leaves before anything is stored, so the first call after the zoom is compared with what was
    // told before it.
    if (zooming)
        return;
    const std::string description =
        session::calendar_description(key, message, session::other_events_on(others, key));
    if (told_ && key == told_key_ && description == told_description_)
        return;
    // A new message in the same block changes only the calendar's description; the edit line's
    // name and the panel's text depend on the block, so they are announced only when that changes.
    const bool moved = !told_ || !(key == told_key_);
    told_ = true;
    told_key_ = key;
    told_description_ = description;
    // The setters announce their own change; the panel's text is read from
    // its labels, so its change is announced here.
    calendar_->setAccessibleDescription(QString::fromStdString(description));
    if (moved) {
        message_edit_->setAccessibleName(QString::fromStdString(session::message_edit_name(key)));
        tell(panel_, QAccessible::NameChanged);
    }
}

}  // namespace app
