#pragma once
// The background of a pass: the bitmap tiled from the top-left corner, or
// the background colour where the bitmap is off, gone or unreadable.
#include <string>

#include "canvas/canvas.h"
#include "settings/settings.h"

class QImage;

namespace calendar {

// The picture of the bitmap file at path, decoded once and kept while the
// file's path, size and modification time stay the same, so that a large
// bitmap costs one decoding and not one per pass; a file that changed is
// decoded again and one that is gone is noticed at the next call. Null when
// the file is missing, empty or no readable picture. The picture is in a
// format the canvas copies without converting.
const QImage* background_picture(const std::string& path);

// Paints the whole w x h paint box, so that nothing of an earlier pass
// remains under the calendar.
void paint_background(canvas::t_canvas& c, const settings::t_settings& s, int w, int h);

}  // namespace calendar
