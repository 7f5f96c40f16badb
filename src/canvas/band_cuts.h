#pragma once
// Where to cut a surface's rows into bands drawn side by side on several
// threads, so that each band takes about as long as the others. A view's
// busy parts (a month's day grid, a row of messages) are not spread evenly
// over its rows, and a view changes little from one pass to the next: so
// the cuts are moved after every pass by the time each band took, as if
// each band's work were spread evenly over its rows.
#include <vector>

namespace canvas {

class t_band_cuts {
public:
    // The first row of every band of rows [0, height) in n bands, and height
    // at the end (n + 1 numbers, rising). Bands start even; they keep their
    // shares of the rows while n stays the same. Every cut but the last is a
    // multiple of step (a band may then be empty).
    const std::vector<int>& cuts(int n, int height, int step = 1);
    // How long each band of the last cuts() took, in any unit: moves the
    // cuts for the next pass.
    void took(const std::vector<double>& times);

private:
    void start_even(int n);

    std::vector<double> shares_;  // each band's part of the rows, summing to 1
    std::vector<int> cuts_;
};

}  // namespace canvas
