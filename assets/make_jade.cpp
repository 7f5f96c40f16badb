// Writes the default background: a jade-green marble, 128 x 128 pixels,
// 24-bit BMP, that tiles without seams. Every run writes the same bytes.
//
// The marble is the classic recipe: bands of a sine across the picture,
// bent by turbulence (several octaves of smooth noise). The noise lattice
// wraps around at the picture's edges and the bands fit a whole number of
// times across it, so the right edge continues into the left and the bottom
// into the top.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int size = 128;
constexpr double pi = 3.14159265358979323846;

// A fixed integer hash, so that the lattice is the same on every machine.
uint32_t hash(uint32_t x, uint32_t y, uint32_t octave)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ octave * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}

double lattice(int x, int y, int period, int octave)
{
    const auto wrap = [period](int v) { return static_cast<uint32_t>(((v % period) + period) % period); };
    return (hash(wrap(x), wrap(y), static_cast<uint32_t>(octave)) & 0xFFFF) / 65535.0;
}

double smooth(double t)
{
    return t * t * (3 - 2 * t);
}

// Value noise with a lattice of `cells` cells across the picture.
double noise(double x, double y, int cells, int octave)
{
    const double fx = x * cells / size;
    const double fy = y * cells / size;
    const int ix = static_cast<int>(std::floor(fx));
    const int iy = static_cast<int>(std::floor(fy));
    const double tx = smooth(fx - ix);
    const double ty = smooth(fy - iy);
    const double a = lattice(ix, iy, cells, octave);
    const double b = lattice(ix + 1, iy, cells, octave);
    const double c = lattice(ix, iy + 1, cells, octave);
    const double d = lattice(ix + 1, iy + 1, cells, octave);
    const double top = a + (b - a) * tx;
    const double bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

double turbulence(double x, double y)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int octave = 0, cells = 4; octave < 5; ++octave, cells *= 2) {
        sum += weight * noise(x, y, cells, octave);
        total += weight;
        weight *= 0.5;
    }
    return sum / total;
}

struct t_rgb {
    double r, g, b;
};

t_rgb mix(const t_rgb& a, const t_rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_jade OUTPUT.bmp\n");
        return 2;
    }
    const t_rgb deep{18, 78, 52};
    const t_rgb body{52, 132, 92};
    const t_rgb vein{176, 224, 192};

    constexpr uint32_t row_bytes = size * 3;  // already a multiple of 4
    constexpr uint32_t pixel_bytes = row_bytes * size;
    std::vector<uint8_t> out;
    out.reserve(54 + pixel_bytes);
    // File header, then a BITMAPINFOHEADER: uncompressed, 24 bits, bottom-up.
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixel_bytes);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, size);
    put32(out, size);
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);
    put32(out, pixel_bytes);
    put32(out, 2835);  // 72 pixels per inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);

    for (int row = size - 1; row >= 0; --row) {
        for (int x = 0; x < size; ++x) {
            const double y = row;
            // Two bands across the diagonal, so that they meet themselves at
            // every edge.
            const double phase = 2 * pi * (x + y) * 2 / size + 9.0 * turbulence(x, y);
            const double band = 0.5 + 0.5 * std::sin(phase);
            const double cloud = noise(x, y, 8, 7);
            t_rgb c = mix(deep, body, 0.35 + 0.65 * cloud);
            c = mix(c, vein, std::pow(band, 6.0) * 0.65);
            out.push_back(static_cast<uint8_t>(std::lround(c.b)));
            out.push_back(static_cast<uint8_t>(std::lround(c.g)));
            out.push_back(static_cast<uint8_t>(std::lround(c.r)));
        }
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
