#include "calendar/block_geometry.h"

namespace calendar {

t_cell cell_in(int32_t i, double px, double py, double pw, double ph, int32_t cols, int32_t rows)
{
    // In this order of operations, to the last bit: the drawn blocks lie here.
    const double title_band = title_band_of(ph);
    const double margin_x = margin_of(pw);
    const double margin_y = margin_of(ph);
    t_cell c;
    c.w = (pw - margin_x * (cols + 1)) / cols;
    c.h = ((ph - title_band) - margin_y * (rows + 2)) / rows;
    c.x = (px + margin_x) + (c.w + margin_x) * (i % cols);
    c.y = (py + margin_y + margin_y + title_band) + (c.h + margin_y) * (i / cols);
    return c;
}

}  // namespace calendar
