#pragma once
// How two images of one size differ: in how many pixels, and by how many
// levels at most in any channel.
#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace test_support {

struct t_difference {
    int pixels = 0, most = 0;
};

inline t_difference difference(const QImage& a, const QImage& b)
{
    t_difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q)
                continue;
            ++d.pixels;
            for (const int shift : {0, 8, 16, 24})
                d.most = std::max(d.most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    return d;
}

}  // namespace test_support
