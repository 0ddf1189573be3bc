#include "NinebandTables.h"

// Band 1 is a fourth-order low-pass (two low-pass sections); bands 2 to 8 are
// fourth-order band-passes (a low-pass and a high-pass section) whose output
// gain scales the peak to 0 dB; band 9 is a third-order high-pass (a
// first-order section stored with b2 = a2 = 0, then a second-order section).

extern constexpr float sos_9band_44100[108] = {
           1.0f,        2.0f,        1.0f,        1.0f, -1.9868042f, 0.98685515f,  // band 1, section 0
           1.0f,  1.9999999f,        1.0f,        1.0f, -1.9944831f,  0.9945342f,  // band 1, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9932854f, 0.99348825f,  // band 2, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9958855f,  0.9959634f,  // band 2, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9864734f,  0.9872949f,  // band 3, section 0
           1.0f,       -2.0f,        1.0f,        1.0f,  -1.991669f,  0.9919944f,  // band 3, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9714925f,  0.9747567f,  // band 4, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9827561f,  0.9840522f,  // band 4, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9373124f,  0.9501933f,  // band 5, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9632118f,  0.9683537f,  // band 5, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.8531159f, 0.90319175f,  // band 6, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9174427f,  0.9376695f,  // band 6, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.6298572f,  0.8180994f,  // band 7, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.8007834f,  0.8789268f,  // band 7, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -0.9826556f, 0.66760576f,  // band 8, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.4654112f,  0.7596674f,  // band 8, section 1
           1.0f, -0.9999895f,        0.0f,        1.0f, -0.18410026f,        0.0f,  // band 9, section 0
           1.0f, -2.0000105f,  1.0000105f,        1.0f, -0.4854496f,  0.3631238f,  // band 9, section 1
};

extern constexpr float sos_9band_48000[108] = {
           1.0f,        2.0f,        1.0f,        1.0f, -1.9878737f,  0.9879167f,  // band 1, section 0
           1.0f,  1.9999999f,        1.0f,        1.0f,  -1.994934f,  0.9949772f,  // band 1, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9938445f, 0.99401575f,  // band 2, section 0
           1.0f,       -2.0f,        1.0f,        1.0f,  -1.996225f, 0.99629074f,  // band 2, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9876273f,   0.988321f,  // band 3, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9923677f, 0.99264246f,  // band 3, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9740244f,  0.9767827f,  // band 4, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9842439f, 0.98533857f,  // band 4, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.9432405f,  0.9541376f,  // band 5, section 0
           1.0f,       -2.0f,        1.0f,        1.0f,  -1.966542f, 0.97088814f,  // band 5, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.8681618f, 0.91063225f,  // band 6, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.9254726f,  0.9425931f,  // band 6, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.6705234f, 0.83109915f,  // band 7, section 0
           1.0f,       -2.0f,        1.0f,        1.0f,  -1.821906f,  0.8882491f,  // band 7, section 1
           1.0f,        2.0f,        1.0f,        1.0f, -1.0934901f, 0.68648964f,  // band 8, section 0
           1.0f,       -2.0f,        1.0f,        1.0f, -1.5256542f,  0.7773591f,  // band 8, section 1
           1.0f, -0.9999895f,        0.0f,        1.0f, -0.23004185f,        0.0f,  // band 9, section 0
           1.0f, -2.0000105f,  1.0000105f,        1.0f, -0.60281146f, 0.37955728f,  // band 9, section 1
};

namespace
{
// Gain of one section at DC (z = 1): (b0 + b1 + b2) / (a0 + a1 + a2), from the
// float coefficients, in double.
constexpr double sectionDcGain (const float* s)
{
    return ((double) s[0] + (double) s[1] + (double) s[2])
         / ((double) s[3] + (double) s[4] + (double) s[5]);
}

// The lowest band peaks at DC, where its two sections together amplify by
// about 6e9 (their poles sit very close to z = 1). Like every other band its
// output gain brings that peak to 0 dB: the reciprocal of the DC gain of the
// two float sections, rounded to float (about 1.6251e-10 at 44100 Hz and
// 1.1623e-10 at 48000 Hz).
constexpr float lowBandOutputGain (const float* bandSections)
{
    return (float) (1.0 / (sectionDcGain (bandSections) * sectionDcGain (bandSections + 6)));
}
} // namespace

extern constexpr float gain_9band_44100[27] = {
    1.0f, 1.0f, lowBandOutputGain (sos_9band_44100),  // band 1
    1.0f, 1.0f, 1.391e-05f,  // band 2
    1.0f, 1.0f, 5.365e-05f,  // band 3
    1.0f, 1.0f, 0.00021234f,  // band 4
    1.0f, 1.0f, 0.00083144f,  // band 5
    1.0f, 1.0f, 0.00318401f,  // band 6
    1.0f, 1.0f, 0.01163674f,  // band 7
    1.0f, 1.0f, 0.04271058f,  // band 8
    1.0f, 1.0f, 0.27361202f,  // band 9
};

extern constexpr float gain_9band_48000[27] = {
    1.0f, 1.0f, lowBandOutputGain (sos_9band_48000),  // band 1
    1.0f, 1.0f, 1.175e-05f,  // band 2
    1.0f, 1.0f, 4.532e-05f,  // band 3
    1.0f, 1.0f, 0.00017954f,  // band 4
    1.0f, 1.0f, 0.00070427f,  // band 5
    1.0f, 1.0f, 0.00270693f,  // band 6
    1.0f, 1.0f, 0.0099703f,  // band 7
    1.0f, 1.0f, 0.03726266f,  // band 8
    1.0f, 1.0f, 0.30479956f,  // band 9
};
