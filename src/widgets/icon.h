#pragma once
// The program's own artwork, drawn by code so that it lives in the sources:
// the 32 x 32 window icon and the glyphs of the dialog buttons.
#include <QIcon>
#include <QImage>

namespace widgets {

// The program icon: nested blocks in jade and gold, designed at 32 x 32 and
// drawn at any size (the desktop's icon theme takes it at 16 to 256).
QImage quillmere_icon_image(int size = 32);
QIcon quillmere_icon();

// Button glyphs, each with a normal and a disabled (greyed) image.
QIcon ok_glyph();      // a green tick
QIcon cancel_glyph();  // a red cross
// The About box's own OK glyph: a gold tick on a small jade block.
QIcon about_ok_glyph();

}  // namespace widgets
