#pragma once
// The window's side of its placement. The outer bounds to open with are known
// before the window manager's frame is: they are set as inner bounds first and
// put right once the frame shows, so that what is saved comes back. The
// arithmetic of where a window may open is settings/placement's.
#include <vector>

#include <QElapsedTimer>
#include <QRect>
#include <QSize>

class QTimer;
class QWidget;

namespace app {

class t_window_placement {
public:
    // min_outer: the smallest outer size the window may take once its frame
    // is known.
    t_window_placement(QWidget& window, QSize min_outer);

    // Opens (or moves) the window with these outer bounds.
    void place_outer(const QRect& outer);
    // After the window is shown: look for the frame for a few seconds.
    void watch();
    // The window's state changed: a window that opened maximised gets its
    // normal bounds put right when it is first restored.
    void state_changed();
    // The window was resized to this inside size.
    void resized(QSize inner);
    // The window was moved, or resized (after resized above).
    void bounds_changed();
    // The outer bounds of the normal state, also while the window is
    // maximised or minimised: those it was placed with until it has been
    // seen in the normal state with its frame, then the last seen there.
    QRect normal_outer() const { return normal_outer_; }

    // The screens' areas less panels and docks, the primary's first.
    static std::vector<QRect> available_areas();

private:
    void settle();
    bool fills_screen(const QRect& outer) const;

    QWidget& window_;
    QSize min_outer_;
    QRect wanted_outer_;
    QRect normal_outer_;
    // What normal_outer_ held before its last change.
    QRect before_normal_outer_;
    bool pending_ = false;
    // The inside size the placement last asked for: a resize to any other
    // (the user's, or the window's own snap-back) ends the placement.
    QSize placed_inner_;
    QTimer* timer_ = nullptr;
    QElapsedTimer clock_;
};

}  // namespace app
