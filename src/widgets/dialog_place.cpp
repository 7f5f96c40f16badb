#include "widgets/dialog_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include "settings/placement.h"

namespace widgets {

namespace {

// Moves the dialog as it is shown: after its size is settled and before the
// window system puts it on the screen.
class t_over_owner : public QObject {
public:
    explicit t_over_owner(QWidget& dialog) : QObject(&dialog), dialog_(dialog) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show)
            place();
        return false;
    }

private:
    void place()
    {
        const QWidget* parent = dialog_.parentWidget();
        if (!parent)
            return;
        const QWidget* owner = parent->window();
        // A layout that fixes the dialog's size may not have run yet.
        if (dialog_.layout())
            dialog_.layout()->activate();
        // The dialog's frame is not known before it is first shown: the
        // owner's, drawn by the same window manager, stands for it.
        const QSize frame = owner->frameGeometry().size() - owner->size();
        const QPoint outer =
            settings::centred_placement(owner->frameGeometry(), dialog_.size() + frame, available_areas());
        // Until the window system has framed the dialog once, a move places
        // its inside, not its frame: the inside goes where the frame's
        // left and top edges will leave it.
        const bool framed = dialog_.frameGeometry() != dialog_.geometry();
        const QPoint inside_offset = owner->geometry().topLeft() - owner->frameGeometry().topLeft();
        dialog_.move(framed ? outer : outer + inside_offset);
    }

    QWidget& dialog_;
};

}  // namespace

std::vector<QRect> available_areas()
{
    std::vector<QRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.push_back(primary->availableGeometry());
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary)
            areas.push_back(s->availableGeometry());
    return areas;
}

void open_over_owner(QWidget& dialog)
{
    dialog.installEventFilter(new t_over_owner(dialog));
}

}  // namespace widgets
