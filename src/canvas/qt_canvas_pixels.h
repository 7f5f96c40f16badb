#pragma once
// Pixel arithmetic shared by the parts of the canvas that write a 32-bit
// image directly: colours, the raster engine's blending, row copies.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QColor>

#include "canvas/colour.h"

namespace canvas::detail {

// Shapes whose corners all lie within this distance of the origin are given
// to QPainter as they are; larger ones are clipped by us first, so that the
// rasteriser's fixed-point coordinates can never overflow.
constexpr int64_t painter_safe_coord = 1 << 22;

inline uint32_t argb_of(t_colour c)
{
    return 0xFF000000u | (red_of(c) << 16) | (green_of(c) << 8) | blue_of(c);
}

inline QColor qcolour(t_colour c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

// Source-over of one premultiplied pixel, with the rounding of Qt's raster
// engine, so that blitted corner pieces match what QPainter draws.
inline uint32_t byte_mul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

inline uint32_t source_over(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    return src + byte_mul(dst, 255 - a);
}

// A tile's rows lie far apart in the image, so ordinary stores first read
// every destination line from memory; streaming stores skip that read, which
// takes about a third off tiling the background. But they also leave the
// lines out of the cache: pixels about to be drawn over (a tile written
// because a text or a line comes next) are copied with ordinary stores.
// Callers finish with store_fence().
inline void copy_row_streaming(uint32_t* dst, const uint32_t* src, int64_t n)
{
    int64_t i = 0;
#if defined(__SSE2__)
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#endif
    for (; i < n; ++i)
        dst[i] = src[i];
}

inline void store_fence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

inline int64_t floor_div(__int128 a, __int128 b)
{
    // b > 0
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<int64_t>(q);
}

}  // namespace canvas::detail
