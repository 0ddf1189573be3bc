// The four-times oversampler the saturating stages run in at high quality.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "../common/InharmonicEnergy.h"
#include "TubeCurves.h"
#include "dsp/Oversampler.h"
#include "dsp/TubeStage.h"

namespace
{
std::vector<float> sine (int n, double hz, int rate, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * hz * i / rate);
    return x;
}

// Amplitude of the component at hz in x[from..], by least squares on a sine
// and a cosine over a whole number of its periods (as near as samples allow).
double amplitudeAt (const std::vector<float>& x, size_t from, double hz, int rate)
{
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < x.size(); ++i)
    {
        const double w = 2.0 * M_PI * hz * (double) i / rate, s = std::sin (w), c = std::cos (w);
        ss += s * s, sc += s * c, cc += c * c, xs += x[i] * s, xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    return std::hypot (a, b);
}

const auto identity = [] (float*, int) {};

//==============================================================================
// Small signals: with nothing to shape, the oversampler passes the stream on
// with its gain unchanged below 2 kHz (and within a hair up to 15 kHz).

struct ResponseCase
{
    int rate;
    double hz;
    double toleranceDb;
};

class OversamplerResponse : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P (OversamplerResponse, GainMatchesTheStreamAroundIt)
{
    const auto c = GetParam();
    std::vector<float> x = sine (c.rate, c.hz, c.rate, 0.01f);
    Oversampler o;
    o.process (x.data(), (int) x.size(), identity);
    const double db = 20.0 * std::log10 (amplitudeAt (x, 4096, c.hz, c.rate) / 0.01);
    EXPECT_LT (std::abs (db), c.toleranceDb) << c.hz << " Hz at " << c.rate;
}

INSTANTIATE_TEST_SUITE_P (Oversampler, OversamplerResponse,
                          ::testing::Values (ResponseCase { 44100, 41.2, 0.001 }, ResponseCase { 44100, 196.0, 0.001 },
                                             ResponseCase { 44100, 1318.5, 0.001 }, ResponseCase { 44100, 1999.0, 0.001 },
                                             ResponseCase { 48000, 55.0, 0.001 }, ResponseCase { 48000, 1999.0, 0.001 },
                                             ResponseCase { 44100, 15000.0, 0.01 }, ResponseCase { 48000, 15000.0, 0.01 }));

//==============================================================================
// A hard clipper: at the working rate its harmonics above the Nyquist
// frequency fold back between the harmonics; oversampled they are filtered
// off first.

TEST (OversamplerAliasing, AClippedSineKeepsFarLessFoldedEnergy)
{
    const int rate = 44100;
    const double f0 = 1318.5;
    auto clip = [] (float* s, int n)
    {
        for (int i = 0; i < n; ++i)
            s[i] = std::max (-0.5f, std::min (0.5f, s[i]));
    };
    std::vector<float> direct = sine (rate, f0, rate, 0.9f);
    std::vector<float> over = direct;
    clip (direct.data(), (int) direct.size());
    Oversampler o;
    o.process (over.data(), (int) over.size(), clip);

    const double plain = inharmonicDb (direct.data() + 8192, 32768, f0, rate);
    const double four = inharmonicDb (over.data() + 8192, 32768, f0, rate);
    EXPECT_GT (plain, -55.0) << "a clipped sine at this pitch folds a good part back";
    EXPECT_LT (four, plain - 15.0);
}

//==============================================================================
// Any cut of the stream into blocks gives the same output, sample for sample.

TEST (OversamplerPartition, OutputDoesNotDependOnBlockBoundaries)
{
    TubeStage tube;
    tube.curve = tube_marshall;
    auto shape = [&tube] (float* s, int n) { tube.Apply (s, n); };
    std::vector<float> input (30000);
    std::mt19937 rng (5u);
    std::normal_distribution<float> g (0.0f, 0.4f);
    for (float& v : input)
        v = g (rng);

    std::vector<float> whole = input;
    Oversampler a;
    a.process (whole.data(), (int) whole.size(), shape);

    for (int maxCut : { 1, 3, 64, 65, 700, 8192 })
    {
        std::vector<float> cut = input;
        Oversampler b;
        std::uniform_int_distribution<int> size (1, maxCut);
        for (size_t start = 0; start < cut.size();)
        {
            const int n = (int) std::min ((size_t) size (rng), cut.size() - start);
            b.process (cut.data() + start, n, shape);
            start += (size_t) n;
        }
        ASSERT_EQ (whole, cut) << "blocks of 1 to " << maxCut;
    }
}

//==============================================================================
// A side input (a stage adding a shaped copy of its input to it): the copy
// takes the way up and down, the input is delayed to match, and the sum is
// in phase. With nothing to shape, a copy of the stream added to it doubles
// it below 2 kHz; out of phase by the cascade's delay, it would lose 2.3 dB
// at 2 kHz.

TEST (OversamplerSide, ASideCopyAddsInPhaseBelowTwoKilohertz)
{
    const auto join = [] (float* x, const float* side, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] += side[i];
    };
    for (int rate : { 44100, 48000 })
        for (double hz : { 41.2, 196.0, 1000.0, 1999.0 })
        {
            std::vector<float> x = sine (rate, hz, rate, 0.01f);
            std::vector<float> side = x;
            Oversampler o;
            o.process (x.data(), side.data(), (int) x.size(), identity, join, identity);
            const double db = 20.0 * std::log10 (amplitudeAt (x, 4096, hz, rate) / 0.02);
            EXPECT_LT (std::abs (db), 0.05) << hz << " Hz at " << rate;
        }
}

TEST (OversamplerSide, OutputDoesNotDependOnBlockBoundariesWithTheSideComingAndGoing)
{
    TubeStage tube;
    tube.curve = tube_marshall;
    const auto shape = [&tube] (float* s, int n) { tube.Apply (s, n); };
    const auto sideShape = [&tube] (float* s, int n)
    {
        for (int i = 0; i < n; ++i)
            s[i] *= 3.0f;
        tube.Apply (s, n);
    };
    const auto join = [] (float* x, const float* side, int n)
    {
        for (int i = 0; i < n; ++i)
            x[i] += 0.5f * side[i];
    };
    std::vector<float> input (30000);
    std::mt19937 rng (9u);
    std::normal_distribution<float> g (0.0f, 0.3f);
    for (float& v : input)
        v = g (rng);
    // The side is present in [5000, 12000) and from 20000 on; the stage is
    // high throughout but for a plain stretch in [15000, 16000).
    const auto sideAt = [] (size_t i) { return (i >= 5000 && i < 12000) || i >= 20000; };
    const auto highAt = [] (size_t i) { return i < 15000 || i >= 16000; };
    const size_t edges[] = { 5000, 12000, 15000, 16000, 20000 };

    auto run = [&] (int maxCut)
    {
        std::vector<float> x = input, side = input;
        Oversampler o;
        std::uniform_int_distribution<int> size (1, maxCut);
        for (size_t start = 0; start < x.size();)
        {
            size_t end = std::min (start + (size_t) size (rng), x.size());
            for (size_t e : edges)
                if (start < e && e < end)
                    end = e;
            o.run (x.data() + start, sideAt (start) ? side.data() + start : nullptr, (int) (end - start), highAt (start),
                   sideShape, join, shape);
            start = end;
        }
        return x;
    };
    const auto whole = run (30000);
    for (int maxCut : { 1, 3, 64, 65, 700 })
        ASSERT_EQ (whole, run (maxCut)) << "blocks of 1 to " << maxCut;
}

//==============================================================================
// Switching between the plain and the oversampled path: the setting is read
// per block, so a switch falls on a block boundary; from there the fade runs
// per sample whatever the blocks' lengths, and ends exactly on the path
// switched to.

TEST (OversamplerSwitch, TheFadeDoesNotDependOnBlockBoundaries)
{
    TubeStage tube;
    tube.curve = tube_marshall;
    auto shape = [&tube] (float* s, int n) { tube.Apply (s, n); };
    const auto input = sine (6000, 196.0, 48000, 0.9f);
    // Switches at these samples, to high first (the fade to plain at 1,200
    // is cut short by the next switch, the one at 3,000 runs its course).
    const std::vector<size_t> switches { 1000, 1200, 1250, 3000, 5000 };
    auto highAt = [&] (size_t i) { return std::count_if (switches.begin(), switches.end(), [i] (size_t s) { return s <= i; }) % 2 == 1; };

    auto run = [&] (int maxCut, unsigned seed)
    {
        std::vector<float> x = input;
        Oversampler o;
        std::mt19937 rng (seed);
        std::uniform_int_distribution<int> size (1, maxCut);
        for (size_t start = 0; start < x.size();)
        {
            size_t end = std::min (start + (size_t) size (rng), x.size());
            for (size_t s : switches)
                if (s > start && s < end)
                    end = s;
            o.run (x.data() + start, (int) (end - start), highAt (start), shape);
            start = end;
        }
        return x;
    };

    const auto whole = run (1 << 20, 1u);
    for (int maxCut : { 1, 7, 64, 65, 300, 4096 })
        ASSERT_EQ (whole, run (maxCut, (unsigned) maxCut)) << "blocks of 1 to " << maxCut;

    // Before the first switch and after a completed fade back the output is
    // the plain shaper's, bit for bit; after a completed fade to high it is
    // not.
    std::vector<float> plain = input;
    shape (plain.data(), (int) plain.size());
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ (whole[i], plain[i]) << "sample " << i;
    for (size_t i = 3000 + Oversampler::fadeLength; i < 5000; ++i)
        ASSERT_EQ (whole[i], plain[i]) << "sample " << i;
    int differing = 0;
    for (size_t i = 1000 + Oversampler::fadeLength; i < 1200; ++i)
        differing += whole[i] != plain[i] ? 1 : 0;
    EXPECT_GT (differing, 50) << "the stretch in high runs oversampled";
}

TEST (OversamplerSwitch, AFreshStageTakesTheSettingAtOnce)
{
    TubeStage tube;
    tube.curve = tube_marshall;
    auto shape = [&tube] (float* s, int n) { tube.Apply (s, n); };
    const auto input = sine (2000, 523.3, 44100, 0.7f);
    for (bool stopFirst : { false, true })
    {
        std::vector<float> viaRun = input, viaProcess = input;
        Oversampler a, b;
        if (stopFirst)
        {
            // Ran plainly for a while, then stopped (the stage sat out).
            std::vector<float> before = input;
            a.run (before.data(), 500, false, shape);
            a.stop();
        }
        a.run (viaRun.data(), (int) viaRun.size(), true, shape);
        b.process (viaProcess.data(), (int) viaProcess.size(), shape);
        EXPECT_EQ (viaRun, viaProcess) << (stopFirst ? "after a stop" : "new");
    }
}

//==============================================================================
// Starting, stopping and recovering.

TEST (OversamplerStart, AHeldValueComesOutShapedFromTheFirstSample)
{
    TubeStage tube;
    tube.curve = tube_marshall;
    std::vector<float> x (300, 0.3f);
    Oversampler o;
    o.process (x.data(), (int) x.size(), [&tube] (float* s, int n) { tube.Apply (s, n); });
    float expected = 0.3f;
    tube.Apply (&expected, 1);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (x[i], expected) << "sample " << i;
}

TEST (OversamplerStart, SettledOnAValueItPassesThatValueOnUnchanged)
{
    Oversampler o;
    o.settle (0.25f, -0.125f);
    std::vector<float> x (200, 0.25f);
    o.process (x.data(), (int) x.size(), [] (float* s, int n) { std::fill (s, s + n, -0.125f); });
    EXPECT_EQ (x, std::vector<float> (200, -0.125f));
}

TEST (OversamplerStart, AStoppedStageStartsAgainOnTheNextBlocksFirstSample)
{
    Oversampler o;
    std::vector<float> x (100, 1.0f);
    o.process (x.data(), 100, identity);
    o.stop();
    EXPECT_FALSE (o.isRunning());
    std::vector<float> y (100, -0.5f);
    o.process (y.data(), 100, identity);
    EXPECT_EQ (y, std::vector<float> (100, -0.5f)) << "no trace of the earlier level";
}

TEST (OversamplerRecovery, ANonFiniteStateIsSeenAndAStopClearsIt)
{
    Oversampler o;
    std::vector<float> x (64, 0.1f);
    x[10] = std::numeric_limits<float>::infinity();
    o.process (x.data(), 64, identity);
    EXPECT_FALSE (o.isFinite());
    o.stop();
    std::vector<float> y (64, 0.2f);
    o.process (y.data(), 64, identity);
    EXPECT_TRUE (o.isFinite());
    EXPECT_EQ (y, std::vector<float> (64, 0.2f));
}
} // namespace
