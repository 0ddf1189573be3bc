#include "dsp/Nineband.h"
#include "dsp/StateFlush.h"
#include "NinebandTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int rates[] = { 44100, 48000 };

std::uint32_t bits (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

std::vector<float> sine (double hz, int rate, int n, double amplitude = 1.0)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate));
    return x;
}

// Runs the signal through in blocks of 512, as the host would.
void process (Nineband& eq, std::vector<float>& x, int rate, const float* weights)
{
    const int n = (int) x.size();
    for (int start = 0; start < n; start += 512)
        eq.Apply ({ x.data() + start, std::min (512, n - start), rate }, weights);
}

// Amplitude of the hz component over the second half of the signal (after the
// filters have settled), by correlation with a sine and a cosine.
double amplitudeAt (const std::vector<float>& y, double hz, int rate)
{
    const size_t from = y.size() / 2;
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < y.size(); ++i)
    {
        const double phase = 2.0 * M_PI * hz * (double) i / rate;
        re += y[i] * std::cos (phase);
        im += y[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (double) (y.size() - from);
}

// Gain of one band alone at weight 1, with its fixed extra factor removed.
double bandGain (int rate, int band, double hz)
{
    Nineband eq;
    eq.init (rate);
    float weights[9] = {};
    weights[band] = 1.0f;
    auto x = sine (hz, rate, rate);
    process (eq, x, rate, weights);
    const double extra = (band == 0 || band == 8) ? 1.4 : 1.0;
    return amplitudeAt (x, hz, rate) / extra;
}

double dB (double gain) { return 20.0 * std::log10 (gain); }
} // namespace

// A few entries of the tables against the printed coefficients; a slip in a
// coefficient shows up in the band responses below as well.
TEST (NinebandTables, HoldThePrintedCoefficients)
{
    struct Entry
    {
        const float* table;
        int index;
        float value;
    };
    const Entry entries[] = {
        { sos_9band_44100, 0 * 12 + 4, -1.9868042f },   // band 1, section 0, a1
        { sos_9band_44100, 0 * 12 + 6 + 1, 1.9999999f }, // band 1, section 1, b1
        { sos_9band_44100, 4 * 12 + 6 + 5, 0.9683537f }, // band 5, section 1, a2
        { sos_9band_44100, 8 * 12 + 1, -0.9999895f },    // band 9, section 0, b1
        { sos_9band_44100, 8 * 12 + 2, 0.0f },           // band 9, section 0, b2
        { sos_9band_44100, 8 * 12 + 6 + 2, 1.0000105f }, // band 9, section 1, b2
        { sos_9band_48000, 1 * 12 + 5, 0.99401575f },    // band 2, section 0, a2
        { sos_9band_48000, 6 * 12 + 6 + 4, -1.821906f }, // band 7, section 1, a1
        { sos_9band_48000, 7 * 12 + 4, -1.0934901f },    // band 8, section 0, a1
        { sos_9band_48000, 8 * 12 + 6 + 5, 0.37955728f },// band 9, section 1, a2
        { gain_9band_44100, 1 * 3 + 2, 1.391e-05f },
        { gain_9band_44100, 8 * 3 + 2, 0.27361202f },
        { gain_9band_48000, 5 * 3 + 2, 0.00270693f },
        { gain_9band_48000, 8 * 3 + 2, 0.30479956f },
    };
    for (const auto& e : entries)
        EXPECT_EQ (e.table[e.index], e.value) << "index " << e.index;

    for (const float* gains : { gain_9band_44100, gain_9band_48000 })
        for (int band = 0; band < 9; ++band)
        {
            EXPECT_EQ (gains[3 * band], 1.0f);
            EXPECT_EQ (gains[3 * band + 1], 1.0f);
        }
}

// The lowest band's output gain brings its DC gain (about 6e9 from the two
// sections) to 0 dB, as every other band's gain does with its peak.
TEST (NinebandTables, LowestBandGainScalesItsDcGainToUnity)
{
    EXPECT_NEAR (gain_9band_44100[2], 1.6251e-10f, 0.0001e-10f);
    EXPECT_NEAR (gain_9band_48000[2], 1.1623e-10f, 0.0001e-10f);

    // The realised DC gain of the float filter, through the whole equaliser.
    for (int rate : rates)
    {
        Nineband eq;
        eq.init (rate);
        const float weights[9] = { 1.0f / 1.4f };
        std::vector<float> x ((size_t) rate, 0.5f);
        process (eq, x, rate, weights);
        EXPECT_NEAR (x.back(), 0.5f, 0.5f * 0.01f) << rate;
    }
}

// Each band alone at weight 1 has its peak at 0 dB (before the extra factor
// of the edge bands) and falls well away two octaves from it.
TEST (Nineband, EachBandPeaksAtZeroDecibelsAtItsCentre)
{
    struct Case
    {
        int band;       // 0-based
        double centre;  // Hz where the band peaks (bands 1 and 9: deep in the pass band)
        double stopLow; // two octaves below (0: none)
        double stopHigh;
    };
    const Case cases[] = {
        { 0, 20.0, 0.0, 200.0 },
        { 1, 78.0, 19.5, 312.0 },
        { 2, 161.0, 40.0, 644.0 },
        { 3, 321.0, 80.0, 1284.0 },
        { 4, 637.0, 159.0, 2548.0 },
        { 5, 1280.0, 320.0, 5120.0 },
        { 6, 2559.0, 640.0, 10236.0 },
        { 7, 5238.0, 1310.0, 20000.0 },
        { 8, -1.0, 2125.0, 0.0 }, // centre: 0.45 of the rate, near Nyquist
    };
    for (int rate : rates)
        for (const auto& c : cases)
        {
            const double centre = c.centre > 0.0 ? c.centre : 0.45 * rate;
            EXPECT_NEAR (dB (bandGain (rate, c.band, centre)), 0.0, 0.5)
                << "band " << c.band + 1 << " at " << rate;
            if (c.stopLow > 0.0)
                EXPECT_LT (dB (bandGain (rate, c.band, c.stopLow)), -15.0)
                    << "band " << c.band + 1 << " at " << rate;
            if (c.stopHigh > 0.0)
                EXPECT_LT (dB (bandGain (rate, c.band, c.stopHigh)), -15.0)
                    << "band " << c.band + 1 << " at " << rate;
        }
}

// The bands are summed without phase alignment, so neighbouring bands partly
// cancel where they overlap: with all faders up (band 1 off) the sum dips by
// 6 to 7 dB between centres. A band with the wrong polarity or a wrong band
// in the sum moves these dips.
TEST (Nineband, BandsSummedAtEqualWeightsDipBetweenNeighbours)
{
    const float weights[9] = { 0, 1, 1, 1, 1, 1, 1, 1, 1 };
    for (int rate : rates)
        for (double hz : { 100.0, 200.0, 1000.0 })
        {
            Nineband eq;
            eq.init (rate);
            auto x = sine (hz, rate, rate);
            process (eq, x, rate, weights);
            const double level = dB (amplitudeAt (x, hz, rate));
            EXPECT_GT (level, -7.5) << hz << " Hz at " << rate;
            EXPECT_LT (level, -6.0) << hz << " Hz at " << rate;
        }
}

// The lowest band was once silent whatever its fader said; it must pass a
// 20 Hz tone at 1.4 times its weight.
TEST (Nineband, LowestBandFollowsItsFader)
{
    for (int rate : rates)
        for (float weight : { 0.0f, 0.25f, 0.5f, 1.0f })
        {
            Nineband eq;
            eq.init (rate);
            const float weights[9] = { weight };
            auto x = sine (20.0, rate, rate);
            process (eq, x, rate, weights);
            EXPECT_NEAR (amplitudeAt (x, 20.0, rate), 1.4 * weight, 0.01)
                << "weight " << weight << " at " << rate;
        }
}

TEST (Nineband, AllWeightsZeroGiveExactZeros)
{
    for (int rate : rates)
    {
        Nineband eq;
        eq.init (rate);
        const float loud[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
        auto x = sine (100.0, rate, 4096);
        process (eq, x, rate, loud); // leaves the band states busy
        const float silent[9] = {};
        auto y = sine (440.0, rate, 2048);
        process (eq, y, rate, silent);
        for (float v : y)
            ASSERT_EQ (bits (v), 0u); // +0.0, not merely tiny
    }
}

TEST (Nineband, InitWithAnotherRateLeavesTheFiltersAlone)
{
    Nineband eq;
    eq.init (44100);
    const float weights[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    auto x = sine (300.0, 44100, 1000);
    process (eq, x, 44100, weights);

    const Nineband before = eq;
    for (int rate : { 0, 32000, 88200, 96000, 192000, -44100 })
    {
        eq.init (rate);
        EXPECT_EQ (eq.sampleRate, 44100);
        for (int k = 0; k < 9; ++k)
        {
            EXPECT_EQ (eq.band[k].coefficients, before.band[k].coefficients);
            EXPECT_EQ (eq.band[k].gains, before.band[k].gains);
            EXPECT_EQ (eq.band[k].sectionCount, 2);
            EXPECT_EQ (std::memcmp (eq.band[k].state, before.band[k].state, sizeof before.band[k].state), 0)
                << "rate " << rate << " band " << k;
        }
    }
}

TEST (Nineband, InitPointsAtTheRatesTablesAndZeroesTheState)
{
    Nineband eq;
    eq.init (44100);
    const float weights[9] = { 1, 1, 1, 1, 1, 1, 1, 1, 1 };
    auto x = sine (300.0, 44100, 1000);
    process (eq, x, 44100, weights);

    eq.init (48000);
    EXPECT_EQ (eq.sampleRate, 48000);
    for (int k = 0; k < 9; ++k)
    {
        EXPECT_EQ (eq.band[k].coefficients, sos_9band_48000 + 12 * k);
        EXPECT_EQ (eq.band[k].gains, gain_9band_48000 + 3 * k);
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ (eq.band[k].state[s][0], 0.0f);
            EXPECT_EQ (eq.band[k].state[s][1], 0.0f);
        }
    }
}

namespace
{
// The plain formulation the equaliser must reproduce bit for bit: every band
// copied, filtered section after section over the whole block, scaled by its
// output gain, then the bands summed in order. A band's states are cleared
// together once both are under the state floor as seen at the band's output
// (the floor divided by an output gain below 1).
struct PlainNineband
{
    const float* sos = nullptr;
    const float* gains = nullptr;
    float state[9][2][2] = {};
    float band[9][8192];

    void apply (float* samples, int n, const float* w)
    {
        for (int k = 0; k < 9; ++k)
        {
            float* b = band[k];
            std::copy (samples, samples + n, b);
            for (int s = 0; s < 2; ++s)
            {
                const float* c = sos + 12 * k + 6 * s;
                const float g = gains[3 * k + 2];
                const float floor = g < 1.0f ? stateFloor / g : stateFloor;
                float s1 = state[k][s][0], s2 = state[k][s][1];
                for (int i = 0; i < n; ++i)
                {
                    const float x = b[i];
                    float y = c[0] * x + s1;
                    if (std::fabs (y) < 1.0e-10f)
                        y = 0.0f;
                    const float t1 = (c[1] * x + s2) - c[4] * y;
                    const float t2 = c[2] * x - c[5] * y;
                    const bool settled = std::fabs (t1) < floor && std::fabs (t2) < floor;
                    s1 = settled ? 0.0f : t1;
                    s2 = settled ? 0.0f : t2;
                    b[i] = y;
                }
                state[k][s][0] = s1;
                state[k][s][1] = s2;
            }
            const float g = gains[3 * k + 2];
            if (g != 1.0f)
                for (int i = 0; i < n; ++i)
                    b[i] *= g;
        }
        for (int i = 0; i < n; ++i)
        {
            float out = 0.0f;
            out = (w[0] * band[0][i]) * 1.4f + out;
            for (int k = 1; k < 8; ++k)
                out = w[k] * band[k][i] + out;
            out = (w[8] * band[8][i]) * 1.4f + out;
            samples[i] = out;
        }
    }
};
} // namespace

// Blocks of assorted lengths with the weights changing from block to block
// (a change takes effect at once, without a ramp), over loud, tiny (where the
// flush and the zeroing of tiny outputs act) and silent stretches; the silent
// stretch ends in exact zeros, states included. On every lane width this
// processor runs, and through Apply, which runs the widest.
TEST (Nineband, MatchesThePlainSectionAfterSectionFormulationBitForBit)
{
    const int lengths[] = { 1, 3, 32, 64, 500, 512, 8192, 7, 256 };
    struct Route
    {
        const char* name;
        bool widest;
        LaneKernel kernel;
    };
    const Route routes[] = { { "Apply", true, LaneKernel::portable },
                             { "portable", false, LaneKernel::portable },
                             { "vector4", false, LaneKernel::vector4 },
                             { "vector8", false, LaneKernel::vector8 } };
    for (const Route& route : routes)
        for (int rate : rates)
        {
            if (! route.widest && ! LaneKernels::available (route.kernel))
                continue;
            SCOPED_TRACE (route.name);
            Nineband eq;
            eq.init (rate);
            static PlainNineband plain;
            plain = PlainNineband {};
            plain.sos = rate == 44100 ? sos_9band_44100 : sos_9band_48000;
            plain.gains = rate == 44100 ? gain_9band_44100 : gain_9band_48000;

            std::mt19937 random (rate);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            long sample = 0;
            for (int round = 0; round < 6; ++round)
                for (int n : lengths)
                {
                    float weights[9];
                    for (float& w : weights)
                        w = unit (random);
                    if (round == 3)
                        weights[0] = weights[8] = 1.0f;

                    // Loud noise and tones, then a tiny signal, then silence.
                    const double level = round < 3 ? 1.0 : (round == 3 ? 1e-8 : 0.0);
                    std::vector<float> a ((size_t) n);
                    for (int i = 0; i < n; ++i, ++sample)
                        a[(size_t) i] = (float) (level * (0.5 * std::sin (2.0 * M_PI * 55.0 * sample / rate)
                                                          + 0.5 * (unit (random) - 0.5f)));
                    std::vector<float> b = a;

                    if (route.widest)
                        eq.Apply ({ a.data(), n, rate }, weights);
                    else
                        eq.ApplyWith (route.kernel, { a.data(), n, rate }, weights);
                    plain.apply (b.data(), n, weights);
                    for (int i = 0; i < n; ++i)
                        ASSERT_EQ (bits (a[(size_t) i]), bits (b[(size_t) i]))
                            << "rate " << rate << " round " << round << " length " << n << " sample " << i;
                }

            for (int k = 0; k < 9; ++k)
                for (int s = 0; s < 2; ++s)
                {
                    EXPECT_EQ (bits (eq.band[k].state[s][0]), bits (plain.state[k][s][0]));
                    EXPECT_EQ (bits (eq.band[k].state[s][1]), bits (plain.state[k][s][1]));
                    EXPECT_EQ (eq.band[k].state[s][0], 0.0f) << "band " << k;
                    EXPECT_EQ (eq.band[k].state[s][1], 0.0f) << "band " << k;
                }
        }
}
