#include "dsp/Compressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The settings the amplifier derives from a channel's compressor knob k and
// its fast/slow release switch.
struct Settings
{
    float attack, release, threshold, ratio, makeUp;

    static Settings fromKnob (float k, bool fast)
    {
        return { 10.0f, fast ? 50.0f : 800.0f, (float) ((double) k * 1.2), k * 20.0f + 1.0f,
                 k * k * k * k * k * 10.0f + 1.0f };
    }
    double thresholdAmplitude() const { return std::pow (10.0, -2.0 * threshold); }
};

void run (Compressor& c, std::vector<float>& x, const Settings& s, int rate, int block = 512)
{
    const int n = (int) x.size();
    for (int start = 0; start < n; start += block)
        c.Apply ({ x.data() + start, std::min (block, n - start), rate },
                 s.attack, s.release, s.threshold, s.ratio, s.makeUp, rate);
}

double dB (double v) { return 20.0 * std::log10 (v); }

std::uint32_t bits (float v)
{
    std::uint32_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

// The gain is kept as a float and moved by (1 - c) of its distance to the
// target per sample; once that step is below half a float step the stored
// value stops moving. This is how close to the target it can settle.
double settlingResolution (double coef) { return std::ldexp (0.5 / (1.0 - coef) + 1.0, -24); }
} // namespace

// Output level against input level for steady levels: unchanged (times the
// make-up) below the threshold, the excess over it divided by the ratio above.
TEST (Compressor, StaticCurveFollowsThresholdRatioAndMakeUp)
{
    struct Case
    {
        float knob;
        double inputDb;
    };
    const Case cases[] = {
        { 0.01f, -20.0 }, { 0.01f, -0.2 }, { 0.01f, 0.0 },
        { 0.5f, -40.0 }, { 0.5f, -24.0 }, { 0.5f, -12.0 }, { 0.5f, 0.0 },
        { 1.0f, -60.0 }, { 1.0f, -30.0 }, { 1.0f, -6.0 },
    };
    const int rate = 44100;
    for (const auto& c : cases)
    {
        const Settings s = Settings::fromKnob (c.knob, false);
        const double level = std::pow (10.0, c.inputDb / 20.0);
        const double t = s.thresholdAmplitude();
        const double expected = level > t ? s.makeUp * t * std::pow (level / t, 1.0 / s.ratio)
                                          : s.makeUp * level;

        Compressor comp;
        std::vector<float> x ((size_t) rate * 10, (float) level);
        run (comp, x, s, rate);
        EXPECT_NEAR (dB (x.back()), dB (expected), 0.02) << "knob " << c.knob << " input " << c.inputDb << " dB";
    }

    // The knob's reference points: at 0.5 the threshold is 10^-1.2 (about
    // -24 dB), the ratio 11 and the make-up 1.3125.
    const Settings mid = Settings::fromKnob (0.5f, false);
    EXPECT_NEAR (dB (mid.thresholdAmplitude()), -24.0, 1e-5);
    EXPECT_EQ (mid.ratio, 11.0f);
    EXPECT_EQ (mid.makeUp, 1.3125f);
}

// Peaks below the threshold: the gain rises to unity and stays there, so the
// signal leaves multiplied by the make-up gain alone.
TEST (Compressor, BelowThresholdGainSettlesAtMakeUp)
{
    for (int rate : { 44100, 48000 })
        for (bool fast : { true, false })
        {
            const Settings s = Settings::fromKnob (0.5f, fast);
            Compressor comp;
            std::vector<float> x ((size_t) rate * 10);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = (float) (0.05 * std::sin (2.0 * M_PI * 110.0 * (double) i / rate));
            run (comp, x, s, rate);

            const double coef = std::exp ((-1000.0 / rate) / s.release);
            EXPECT_NEAR (comp.gain, 1.0, settlingResolution (coef)) << rate << (fast ? " fast" : " slow");
            EXPECT_LT (comp.envelope, s.thresholdAmplitude());

            // Settled: another second changes neither the gain nor the shape.
            const float settled = comp.gain;
            std::vector<float> y (x.size() / 10);
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = (float) (0.05 * std::sin (2.0 * M_PI * 110.0 * (double) i / rate));
            const std::vector<float> in = y;
            run (comp, y, s, rate);
            EXPECT_EQ (comp.gain, settled);
            for (size_t i = 0; i < y.size(); ++i)
                ASSERT_EQ (y[i], (settled * s.makeUp) * in[i]);
        }
}

// The detector takes a new peak in one sample and decays over 50 ms.
TEST (Compressor, DetectorCatchesPeaksAtOnceAndDecaysOver50Milliseconds)
{
    for (int rate : { 44100, 48000 })
    {
        const Settings s = Settings::fromKnob (0.5f, true);
        Compressor comp;
        std::vector<float> silence ((size_t) rate / 10, 0.0f);
        run (comp, silence, s, rate);

        float step = -0.4f;
        comp.Apply ({ &step, 1, rate }, s.attack, s.release, s.threshold, s.ratio, s.makeUp, rate);
        EXPECT_EQ (comp.envelope, 0.4f);

        const int n = rate / 20; // 50 ms
        std::vector<float> quiet ((size_t) n, 0.0f);
        run (comp, quiet, s, rate);
        EXPECT_NEAR (comp.envelope / 0.4, std::exp (-1.0), 1e-4) << rate;
    }
}

// Time constants of the gain smoothing: falling with the attack setting
// (10 gives 1 ms), rising with the release in ms.
TEST (Compressor, GainMovesWithTheAttackAndReleaseTimeConstants)
{
    struct Case
    {
        int rate;
        bool falling;
        float setting; // attack or release argument
        double tauMs;
    };
    const Case cases[] = {
        { 44100, true, 10.0f, 1.0 },   { 48000, true, 10.0f, 1.0 },  { 48000, true, 100.0f, 10.0 },
        { 44100, false, 50.0f, 50.0 }, { 48000, false, 50.0f, 50.0 },
        { 44100, false, 800.0f, 800.0 }, { 48000, false, 800.0f, 800.0 },
    };
    for (const auto& c : cases)
    {
        Compressor comp;
        const float threshold = 0.6f, ratio = 11.0f;
        const float attack = c.falling ? c.setting : 10.0f;
        const float release = c.falling ? 800.0f : c.setting;
        const int n = (int) std::lround (c.tauMs * 1e-3 * c.rate);
        std::vector<float> x ((size_t) n);
        double start, target;
        if (c.falling)
        {
            // A steady level far above the threshold: the gain falls from 1.
            const float level = 0.5f;
            comp.envelope = level;
            comp.gain = 1.0f;
            std::fill (x.begin(), x.end(), level);
            const double t = std::pow (10.0, -1.2);
            start = 1.0;
            target = std::pow (level / t, 1.0 / ratio) * t / level;
        }
        else
        {
            // Silence after compression: the gain rises back towards 1.
            comp.envelope = 0.0f;
            comp.gain = 0.5f;
            start = 0.5;
            target = 1.0;
        }
        comp.Apply ({ x.data(), n, c.rate }, attack, release, threshold, ratio, 1.0f, c.rate);
        const double remaining = (comp.gain - target) / (start - target);
        EXPECT_NEAR (remaining, std::exp (-(double) n / (c.tauMs * 1e-3 * c.rate)), 2e-3)
            << c.rate << (c.falling ? " attack " : " release ") << c.setting;
    }
}

// Time settings below 1 count as 1.
TEST (Compressor, AttackOrReleaseBelowOneBehaveAsOne)
{
    struct Case
    {
        float attack, release;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 0.0f }, { -5.0f, 0.5f } };
    const int rate = 48000;
    std::vector<float> input ((size_t) rate / 2);
    for (size_t i = 0; i < input.size(); ++i) // loud and quiet bursts
        input[i] = (float) ((i / 2000 % 2 ? 0.9 : 0.01) * std::sin (2.0 * M_PI * 80.0 * (double) i / rate));

    Compressor reference;
    std::vector<float> expected = input;
    reference.Apply ({ expected.data(), (int) expected.size(), rate }, 1.0f, 1.0f, 0.5f, 8.0f, 1.5f, rate);

    for (const auto& c : cases)
    {
        Compressor comp;
        std::vector<float> x = input;
        comp.Apply ({ x.data(), (int) x.size(), rate }, c.attack, c.release, 0.5f, 8.0f, 1.5f, rate);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (bits (x[i]), bits (expected[i])) << c.attack << " " << c.release << " sample " << i;
        EXPECT_EQ (comp.gain, reference.gain);
    }
}

// Ratio 1 leaves levels above the threshold uncompressed: every level comes
// out times the make-up gain.
TEST (Compressor, RatioOneDoesNotCompress)
{
    const int rate = 44100;
    for (double inputDb : { -40.0, -20.0, -6.0, 0.0 })
    {
        Compressor comp;
        const float level = (float) std::pow (10.0, inputDb / 20.0);
        std::vector<float> x ((size_t) rate * 2, level);
        comp.Apply ({ x.data(), (int) x.size(), rate }, 10.0f, 50.0f, 1.0f, 1.0f, 2.0f, rate);
        EXPECT_NEAR (x.back() / (2.0 * level), 1.0, 1e-4) << inputDb << " dB";
    }
}

// The state carries from block to block: any split of the signal gives the
// same samples as one long block.
TEST (Compressor, BlockSplitDoesNotChangeTheResult)
{
    const int rate = 44100;
    std::vector<float> input ((size_t) rate);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((i / 3000 % 2 ? 0.8 : 0.02) * std::sin (2.0 * M_PI * 60.0 * (double) i / rate));
    const Settings s = Settings::fromKnob (0.7f, true);

    Compressor whole;
    std::vector<float> expected = input;
    whole.Apply ({ expected.data(), (int) expected.size(), rate }, s.attack, s.release, s.threshold, s.ratio,
                 s.makeUp, rate);

    for (int block : { 1, 7, 32, 512, 4096 })
    {
        Compressor split;
        std::vector<float> x = input;
        run (split, x, s, rate, block);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (bits (x[i]), bits (expected[i])) << "block " << block << " sample " << i;
        EXPECT_EQ (split.envelope, whole.envelope);
        EXPECT_EQ (split.gain, whole.gain);
    }
}

TEST (Compressor, EmptyFrameChangesNothing)
{
    for (int length : { 0, -1 })
    {
        Compressor comp;
        comp.envelope = 0.25f;
        comp.gain = 0.75f;
        float sample = 0.9f;
        comp.Apply ({ &sample, length, 44100 }, 10.0f, 50.0f, 0.6f, 11.0f, 1.3f, 44100);
        EXPECT_EQ (sample, 0.9f);
        EXPECT_EQ (comp.envelope, 0.25f);
        EXPECT_EQ (comp.gain, 0.75f);
    }
}

// The per-block constants are kept between blocks while their settings stay:
// a compressor whose settings change from block to block (rate included, and
// a NaN attack, which never equals itself) gives exactly what a new one given
// the same detector and gain state gives.
TEST (Compressor, SettingsChangedBetweenBlocksTakeEffectInTheNextBlock)
{
    struct BlockSettings
    {
        float attack, release, threshold, ratio, makeUp;
        int rate;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const BlockSettings blocks[] = {
        { 10.0f, 800.0f, 0.6f, 11.0f, 1.3f, 48000 }, { 10.0f, 800.0f, 0.6f, 11.0f, 1.3f, 48000 },
        { 10.0f, 50.0f, 0.6f, 11.0f, 1.3f, 48000 },  { 10.0f, 50.0f, 0.9f, 3.0f, 2.0f, 48000 },
        { 200.0f, 50.0f, 0.9f, 3.0f, 2.0f, 48000 },  { 200.0f, 50.0f, 0.9f, 3.0f, 2.0f, 44100 },
        { nan, 50.0f, 0.9f, 3.0f, 2.0f, 44100 },     { nan, 50.0f, 0.9f, 3.0f, 2.0f, 44100 },
        { 10.0f, 800.0f, 0.6f, 11.0f, 1.3f, 48000 },
    };
    Compressor kept;
    std::vector<float> x (256);
    int t = 0;
    for (const auto& s : blocks)
    {
        for (auto& v : x)
            v = (float) (0.8 * std::sin (0.01 * t++)) * (t % 3000 < 1500 ? 1.0f : 0.05f);
        std::vector<float> y = x;
        Compressor fresh;
        fresh.envelope = kept.envelope;
        fresh.gain = kept.gain;
        fresh.Apply ({ y.data(), (int) y.size(), s.rate }, s.attack, s.release, s.threshold, s.ratio, s.makeUp, s.rate);
        kept.Apply ({ x.data(), (int) x.size(), s.rate }, s.attack, s.release, s.threshold, s.ratio, s.makeUp, s.rate);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ (bits (x[i]), bits (y[i])) << "block settings " << (&s - blocks) << " sample " << i;
        ASSERT_EQ (bits (kept.gain), bits (fresh.gain));
    }
}
