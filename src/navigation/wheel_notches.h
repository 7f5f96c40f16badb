#pragma once
// The mouse wheel counted in notches. A wheel reports 120 units (eighths of a
// degree) a notch; a touchpad or a fine wheel reports small deltas, which add
// up to notches. A turn the other way drops what was left over, so that it
// acts as soon as it makes a notch of its own.
namespace navigation {

inline constexpr int wheel_units_per_notch = 120;

class t_wheel_notches {
public:
    // Adds a delta (positive: away from the user, or to the left) and gives
    // the whole notches completed, with its sign.
    int add(int delta);

private:
    int rest_ = 0;
};

}  // namespace navigation
