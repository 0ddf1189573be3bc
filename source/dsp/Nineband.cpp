#include "Nineband.h"

#include "NinebandTables.h"

#include <cmath>

namespace
{
// The nine bands are independent filters over the same input. Running them one
// after the other leaves each section's recursion (add, flush, multiply, add,
// flush) as a serial chain per sample; running all nine side by side, one band
// per lane, lets those chains overlap. Every lane performs exactly the float
// operations of a plain section-after-section pass, in the same order, so the
// result is bit-identical to filtering each band on its own.
constexpr int laneCount = 12; // nine bands, padded to whole vectors of four

// Fixed extra weight of the lowest and the highest band.
constexpr float edgeBandWeight = 1.4f;

struct Section
{
    alignas (16) float b0[laneCount];
    alignas (16) float b1[laneCount];
    alignas (16) float b2[laneCount];
    alignas (16) float a1[laneCount];
    alignas (16) float a2[laneCount];
    alignas (16) float s1[laneCount];
    alignas (16) float s2[laneCount];
};

// One transposed-direct-form-II step for every lane. The state is flushed by
// (v + 1) - 1 in single precision, which rounds away values too small to
// change 1.0 and keeps denormals out of the recursion.
inline void step (Section& s, const float* in, float* out)
{
    for (int l = 0; l < laneCount; ++l)
    {
        const float x = in[l];
        float y = s.b0[l] * x + s.s1[l];
        y = std::fabs (y) < 1.0e-10f ? 0.0f : y;
        const float t1 = (s.b1[l] * x + s.s2[l]) - s.a1[l] * y;
        const float t2 = s.b2[l] * x - s.a2[l] * y;
        s.s1[l] = (t1 + 1.0f) - 1.0f;
        s.s2[l] = (t2 + 1.0f) - 1.0f;
        out[l] = y;
    }
}
} // namespace

void Nineband::init (int rate)
{
    const float* sos = nullptr;
    const float* gains = nullptr;
    if (rate == 44100)
    {
        sos = sos_9band_44100;
        gains = gain_9band_44100;
    }
    else if (rate == 48000)
    {
        sos = sos_9band_48000;
        gains = gain_9band_48000;
    }
    else
        return;

    sampleRate = rate;
    for (int k = 0; k < bandCount; ++k)
        band[k].configure (sos + 12 * k, gains + 3 * k, 2);
}

void Nineband::Apply (Frame frame, const float* weights)
{
    const int n = frame.length;
    if (n <= 0 || band[0].coefficients == nullptr)
        return;

    Section sec[2];
    alignas (16) float outputGain[laneCount];
    alignas (16) float weight[laneCount];
    alignas (16) float extra[laneCount];

    for (int l = 0; l < laneCount; ++l)
    {
        const bool used = l < bandCount;
        for (int k = 0; k < 2; ++k)
        {
            const float* c = used ? band[l].coefficients + 6 * k : nullptr;
            sec[k].b0[l] = used ? c[0] : 0.0f;
            sec[k].b1[l] = used ? c[1] : 0.0f;
            sec[k].b2[l] = used ? c[2] : 0.0f;
            sec[k].a1[l] = used ? c[4] : 0.0f;
            sec[k].a2[l] = used ? c[5] : 0.0f;
            sec[k].s1[l] = used ? band[l].state[k][0] : 0.0f;
            sec[k].s2[l] = used ? band[l].state[k][1] : 0.0f;
        }
        // A gain of exactly 1 would leave the band untouched; multiplying by
        // it is exact, so every lane multiplies.
        outputGain[l] = used ? band[l].gains[2] : 0.0f;
        weight[l] = used ? weights[l] : 0.0f;
        extra[l] = (l == 0 || l == bandCount - 1) ? edgeBandWeight : 1.0f;
    }

    float* data = frame.data;
    for (int i = 0; i < n; ++i)
    {
        alignas (16) float x[laneCount];
        alignas (16) float y0[laneCount];
        alignas (16) float y1[laneCount];
        alignas (16) float term[laneCount];

        for (int l = 0; l < laneCount; ++l)
            x[l] = data[i];
        step (sec[0], x, y0);
        step (sec[1], y0, y1);
        // (w * band) * 1.4 for the edge bands, w * band for the others: the
        // factor 1.0 is exact.
        for (int l = 0; l < laneCount; ++l)
            term[l] = (weight[l] * (y1[l] * outputGain[l])) * extra[l];

        // Summed band 1 first, each band added onto the running total.
        float out = 0.0f;
        for (int k = 0; k < bandCount; ++k)
            out = term[k] + out;
        data[i] = out;
    }

    for (int k = 0; k < bandCount; ++k)
        for (int s = 0; s < 2; ++s)
        {
            band[k].state[s][0] = sec[s].s1[k];
            band[k].state[s][1] = sec[s].s2[k];
        }
}
