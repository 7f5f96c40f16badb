#pragma once
// Where the main window may open: the saved outer bounds brought onto the
// screens there are now. A monitor may have been unplugged since the bounds
// were saved, the scale of the screens may have changed (the bounds are kept
// in logical pixels, so a window saved at one scale is twice as large on a
// screen of half the logical size), and the file may hold any number at all.
#include <cstdint>
#include <vector>

#include <QRect>
#include <QSize>

namespace settings {

// The outer bounds to open with. screens: the screens' available areas (the
// primary's first); min_outer: the window's smallest outer size. Bounds that
// lie wholly within the screens' areas (across several of them too) come back
// exactly as given. Others are moved into the screen that holds most of them,
// and made smaller only where they are larger than that screen's area; bounds
// that no screen holds any of are centred on the primary screen. Every
// computation is done in 64 bits, so no stored number overflows, and the
// result always lies on a screen.
QRect fit_placement(int32_t left, int32_t top, int32_t outer_width, int32_t outer_height,
                    const std::vector<QRect>& screens, QSize min_outer);

// Where a dialog of this outer size opens over its owner's outer bounds:
// centred on the owner, then moved into the area of the screen that holds
// most of the owner so that none of it lies off that screen (its top left
// kept on the screen when the dialog is larger than the area).
QPoint centred_placement(const QRect& owner, QSize dialog, const std::vector<QRect>& screens);

// Where a window to work beside the owner opens (the help): its outer bounds,
// on the side of the owner with more room on the screen that holds most of
// the owner, as wide as wanted or as that room is. Where that room is
// narrower than minimum, it lies against that side's screen edge over the
// owner, but below menu_bottom (the lower edge of the owner's menu bar) or
// above the owner's top, whichever leaves it taller, so never over the menus.
QRect beside_placement(const QRect& owner, int menu_bottom, QSize wanted, QSize minimum,
                       const std::vector<QRect>& screens);

}  // namespace settings
