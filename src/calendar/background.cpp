#include "calendar/background.h"

#include <cstdint>

#include <sys/stat.h>

#include <QImage>

#include "platform/text_file.h"

namespace calendar {

namespace {

// What identifies one state of the file: a new size or modification time
// means it was written again.
struct t_file_state {
    std::string path;
    int64_t size = 0;
    int64_t modified_s = 0;
    int64_t modified_ns = 0;
    bool operator==(const t_file_state&) const = default;
};

struct t_kept_picture {
    t_file_state state;
    QImage picture;  // null for a file that is no readable picture
    bool valid = false;
};

t_kept_picture& kept()
{
    static t_kept_picture k;
    return k;
}

void paint_background_colour(canvas::t_canvas& c, const settings::t_settings& s, int w, int h)
{
    // The outline lies outside the paint box; only the fill shows. The brush is
    // made solid because the previous pass may have left it clear.
    c.brush.color = s.background_colour;
    c.brush.style = canvas::t_brush_style::solid;
    c.rectangle(-1, -1, w + 1, h + 1);
}

}  // namespace

const QImage* background_picture(const std::string& path)
{
    t_kept_picture& k = kept();
    // One look at the file per pass, which every pass pays: its kind, size
    // and modification time together.
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        k = {};
        return nullptr;
    }
    const t_file_state state{path, static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                             static_cast<int64_t>(info.st_mtim.tv_nsec)};
    if (!k.valid || !(k.state == state)) {
        // The path's own bytes reach the system, whatever the folder names hold.
        const std::optional<std::string> bytes = platform::read_picture_file(path);
        QImage picture;
        if (bytes)
            picture.loadFromData(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
        // Tiling straight from the file's format costs tens of times more
        // than converting the picture once.
        if (!picture.isNull() && picture.width() > 0 && picture.height() > 0)
            picture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
        else
            picture = QImage();
        k = {state, std::move(picture), true};
    }
    return k.picture.isNull() ? nullptr : &k.picture;
}

void paint_background(canvas::t_canvas& c, const settings::t_settings& s, int w, int h)
{
    const QImage* picture = s.bitmapped_background ? background_picture(s.background_bitmap_file) : nullptr;
    // Without a picture the colour covers the box: the window's buffer keeps
    // the previous pass, which would otherwise show through as trails. A
    // picture with transparent parts gets the colour beneath it for the
    // same reason.
    if (!picture || picture->hasAlphaChannel())
        paint_background_colour(c, s, w, h);
    if (!picture)
        return;
    const int pw = picture->width();
    const int ph = picture->height();
    for (int i = 0; i <= w / pw; ++i)
        for (int j = 0; j <= h / ph; ++j)
            c.draw(i * pw, j * ph, *picture);
}

}  // namespace calendar
