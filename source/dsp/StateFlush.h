#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// How the recursive filters keep their state clean.
//
// A filter state that has decayed to this level is cleared to exactly 0.
// The level sits some 240 dB under full scale, far below one float step of
// any signal the chain carries, so clearing it changes nothing audible; but
// it lets every filter fall to exact zeros once its input is silent, and it
// keeps denormals out of the recursion.
//
// (Rounding states to the grid of (v + 1) - 1 instead would quantise small
// signals to steps of about 1.2e-7: filters whose poles sit close to 1, such
// as a 50 Hz high-pass or an 8 Hz coupling filter, then stop decaying a long
// way above zero and hold a constant for ever, and resonant sections keep
// limit cycles of that size.)
constexpr float stateFloor = 1.0e-12f;

// A one-pole filter's state: cleared under the floor.
inline float flushState (float v)
{
    return std::fabs (v) < stateFloor ? 0.0f : v;
}

// A second-order section's two states are cleared together, and only when
// both are under the floor. Clearing one alone would kick the section (its
// states swing through zero at different moments) and, in a section with a
// high internal gain, keep it ringing at a low level for ever.
inline void flushStates (float& s1, float& s2, float floor = stateFloor)
{
    if (std::fabs (s1) < floor && std::fabs (s2) < floor)
        s1 = s2 = 0.0f;
}

// A value's mark: its top bit is set when the value is an infinity or a NaN
// (an exponent of all ones carries into it). It looks at the bits alone, with
// no floating-point operation and no branch, and the marks of many values can
// be ORed together in any order, so a loop that collects them still runs on
// vectors.
inline std::uint32_t nonFiniteMark (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return (bits & 0x7f800000u) + 0x00800000u;
}

inline bool marksAllFinite (std::uint32_t marks) { return (marks & 0x80000000u) == 0; }

// True when none of the n floats is an infinity or a NaN; with n known when
// compiled it unrolls to a few integer instructions.
inline bool allFinite (const float* values, int n)
{
    std::uint32_t any = 0;
    for (int i = 0; i < n; ++i)
        any |= nonFiniteMark (values[i]);
    return marksAllFinite (any);
}
