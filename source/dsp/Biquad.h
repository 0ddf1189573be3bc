#pragma once

#include "StateFlush.h"

// One sample through one second-order section in transposed direct form II,
// for any lane type of Lanes.h (one float, or four side by side). This is the
// only place the recursion is written; every filter of the chain runs it.
//
//   y  = b0 x + s1, cleared when |y| < 1e-10
//   s1 = (b1 x + s2) - a1 y
//   s2 = b2 x - a2 y
//   both states cleared together once both are under the floor
//
// The states are updated in place; the output is returned.
constexpr float smallOutput = 1.0e-10f;

template <class Ops>
inline typename Ops::F biquadStep (typename Ops::F x, typename Ops::F& s1, typename Ops::F& s2,
                                   typename Ops::F b0, typename Ops::F b1, typename Ops::F b2,
                                   typename Ops::F a1, typename Ops::F a2, typename Ops::F floor)
{
    const auto y = Ops::flushBelow (Ops::add (Ops::mul (b0, x), s1), Ops::splat (smallOutput));
    auto t1 = Ops::sub (Ops::add (Ops::mul (b1, x), s2), Ops::mul (a1, y));
    auto t2 = Ops::sub (Ops::mul (b2, x), Ops::mul (a2, y));
    Ops::flushPair (t1, t2, floor);
    s1 = t1;
    s2 = t2;
    return y;
}
