#include "navigation/wheel_notches.h"

namespace navigation {

int t_wheel_notches::add(int delta)
{
    if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0))
        rest_ = 0;
    rest_ += delta;
    const int notches = rest_ / wheel_units_per_notch;  // toward zero: a part of a notch waits
    rest_ -= notches * wheel_units_per_notch;
    return notches;
}

}  // namespace navigation
