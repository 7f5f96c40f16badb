#pragma once
// Where the main window may open: the saved outer bounds brought onto the
// screens there are now. A monitor may have been unplugged since the bounds
// were saved, and the file may hold any number at all.
#include <cstdint>
#include <vector>

#include <QRect>
#include <QSize>

namespace settings {

// The height of the strip at the top of the outer bounds that the window is
// grabbed by. The window manager's frame is not known before the window is
// first shown, so a common title bar's height stands for it.
inline constexpr int title_strip_height = 25;
// How much of that strip must lie on a screen for the window to be reachable.
inline constexpr int title_grip_width = 40;
inline constexpr int title_grip_height = 8;

// The outer bounds to open with. screens: the screens' available areas (the
// primary's first); min_outer: the window's smallest outer size. A placement
// whose title strip lies at least partly on a screen and whose size fits that
// screen's area comes back exactly as given. A size larger than the area is
// cut to it (the window then kept inside it along that side); a window whose
// title strip lies on no screen is centred on the primary screen. Every
// computation is done in 64 bits, so no stored number overflows, and the
// result always lies within reach of a screen.
QRect fit_placement(int32_t left, int32_t top, int32_t outer_width, int32_t outer_height,
                    const std::vector<QRect>& screens, QSize min_outer);

}  // namespace settings
