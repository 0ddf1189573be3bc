#include "Nineband.h"

#include "Biquad.h"
#include "Lanes.h"

#include "NinebandTables.h"

#include <cstdint>
#include <cstring>

namespace
{
// The nine bands are independent filters over the same input. Run one after
// the other, each section's recursion (add, flush, multiply, subtract, flush)
// is a serial chain per sample, and eighteen such chains in a row cost several
// times the budget of a block. Run side by side, one band per vector lane
// (three vectors of four lanes, the last one holding band 9 and three idle
// lanes), the chains overlap. Every lane runs the one biquad step (Biquad.h),
// so each band's output is bit-identical to filtering it on its own.
using Vec = VectorOps::F;

constexpr int vectorCount = 3;
constexpr int laneCount = 4 * vectorCount;

// Fixed extra weight of the lowest and the highest band.
constexpr float edgeBandWeight = 1.4f;

inline Vec splat (float v) { return VectorOps::splat (v); }
inline Vec load (const float* p) { return VectorOps::load (p); }
inline void store (float* p, Vec v) { VectorOps::store (p, v); }

struct SectionCoefficients
{
    Vec b0[vectorCount], b1[vectorCount], b2[vectorCount], a1[vectorCount], a2[vectorCount];
};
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

    // Gather the bands into lanes; idle lanes get zero coefficients and state
    // and so compute zeros.
    float lane[5][2][laneCount] = {};
    float s1[2][laneCount] = {}, s2[2][laneCount] = {};
    float factor[laneCount] = {};
    for (int k = 0; k < bandCount; ++k)
    {
        for (int s = 0; s < 2; ++s)
        {
            const float* c = band[k].coefficients + 6 * s;
            lane[0][s][k] = c[0];
            lane[1][s][k] = c[1];
            lane[2][s][k] = c[2];
            lane[3][s][k] = c[4];
            lane[4][s][k] = c[5];
            s1[s][k] = band[k].state[s][0];
            s2[s][k] = band[k].state[s][1];
        }
    }

    SectionCoefficients sec[2];
    Vec state1[2][vectorCount], state2[2][vectorCount];
    Vec outputGain[vectorCount], weight[vectorCount], extra[vectorCount], floor[vectorCount];
    for (int s = 0; s < 2; ++s)
        for (int v = 0; v < vectorCount; ++v)
        {
            sec[s].b0[v] = load (&lane[0][s][4 * v]);
            sec[s].b1[v] = load (&lane[1][s][4 * v]);
            sec[s].b2[v] = load (&lane[2][s][4 * v]);
            sec[s].a1[v] = load (&lane[3][s][4 * v]);
            sec[s].a2[v] = load (&lane[4][s][4 * v]);
            state1[s][v] = load (&s1[s][4 * v]);
            state2[s][v] = load (&s2[s][4 * v]);
        }

    // A band's output gain is applied unless it is exactly 1; multiplying by
    // 1 is exact, so every lane simply multiplies. The same holds for the
    // extra factor, 1.4 on the edge bands and exactly 1 on the others.
    for (int k = 0; k < bandCount; ++k)
        factor[k] = band[k].gains[2];
    for (int v = 0; v < vectorCount; ++v)
        outputGain[v] = load (&factor[4 * v]);

    // The state floor is meant at the band's output: a band whose sections
    // run at a large internal scale (the lowest band's states are some 1e10
    // times its output) clears its state once the output it stands for has
    // fallen under the floor, not only when the state itself has.
    for (int k = 0; k < laneCount; ++k)
        factor[k] = k < bandCount && band[k].gains[2] < 1.0f ? stateFloor / band[k].gains[2] : stateFloor;
    for (int v = 0; v < vectorCount; ++v)
        floor[v] = load (&factor[4 * v]);
    for (int k = 0; k < laneCount; ++k)
        factor[k] = k < bandCount ? weights[k] : 0.0f;
    for (int v = 0; v < vectorCount; ++v)
        weight[v] = load (&factor[4 * v]);
    for (int k = 0; k < laneCount; ++k)
        factor[k] = (k == 0 || k == bandCount - 1) ? edgeBandWeight : 1.0f;
    for (int v = 0; v < vectorCount; ++v)
        extra[v] = load (&factor[4 * v]);

    float* data = frame.data;
    for (int i = 0; i < n; ++i)
    {
        const Vec x = splat (data[i]);
        Vec term[vectorCount];
        for (int v = 0; v < vectorCount; ++v)
        {
            // Section 0, its states cleared at the band's own floor.
            const Vec y0 = biquadStep<VectorOps> (x, state1[0][v], state2[0][v], sec[0].b0[v], sec[0].b1[v],
                                                  sec[0].b2[v], sec[0].a1[v], sec[0].a2[v], floor[v]);
            // Section 1, fed by section 0's output.
            const Vec y1 = biquadStep<VectorOps> (y0, state1[1][v], state2[1][v], sec[1].b0[v], sec[1].b1[v],
                                                  sec[1].b2[v], sec[1].a1[v], sec[1].a2[v], floor[v]);

            term[v] = (weight[v] * (y1 * outputGain[v])) * extra[v];
        }

        // Summed band 1 first, each band added onto the running total.
        float out = 0.0f;
        for (int k = 0; k < bandCount; ++k)
            out = term[k / 4][k % 4] + out;
        data[i] = out;
    }

    for (int s = 0; s < 2; ++s)
        for (int v = 0; v < vectorCount; ++v)
        {
            store (&s1[s][4 * v], state1[s][v]);
            store (&s2[s][4 * v], state2[s][v]);
        }
    for (int k = 0; k < bandCount; ++k)
        for (int s = 0; s < 2; ++s)
        {
            band[k].state[s][0] = s1[s][k];
            band[k].state[s][1] = s2[s][k];
        }
}
