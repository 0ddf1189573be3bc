// Delay and reverb: echo timing, loop delay and decay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "PedalTestSupport.h"
#include "pedals/effects/PedalEffects.h"

namespace
{
using namespace pedaltest;

//==============================================================================
// Delay: the dry signal untouched, the first echo M samples later, each further
// echo M after the one before, whatever the block length.

struct EchoCase
{
    int sampleRate;
    float delayKnob;
    int expectedDelay; // M = (int)(sr * 2000 ms * Delay * 0.001) - 1
};

void PrintTo (const EchoCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, Delay " << c.delayKnob; }

class PedalDelayEcho : public ::testing::TestWithParam<EchoCase>
{
};

TEST_P (PedalDelayEcho, MinimumFeedbackGivesOneEchoMSamplesLater)
{
    const EchoCase& c = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    const int block = 1000;
    const int m = c.expectedDelay;
    std::vector<float> y ((size_t) (3 * m + 3 * block + 2 * block), 0.0f);
    y[0] = 1.0f;
    const float knobs[3] = { 0.6f, c.delayKnob, 0.001f };
    runInBlocks (*fx, DELAY, y, block, c.sampleRate, knobs);

    EXPECT_EQ (y[0], 1.0f) << "dry signal kept";
    EXPECT_EQ (y[(size_t) m], 0.6f) << "first echo, scaled by Mix";
    const size_t second = (size_t) (2 * m);
    for (size_t i = 1; i < second; ++i)
    {
        if (i != (size_t) m)
        {
            ASSERT_EQ (y[i], 0.0f) << "sample " << i;
        }
    }
    EXPECT_FLOAT_EQ (y[second], 0.6f * 0.001f) << "second echo M later, scaled by Feedback";
    for (size_t i = second + 1; i < y.size(); ++i)
        ASSERT_LE (std::abs (y[i]), 1e-6f) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Pedal,
    PedalDelayEcho,
    ::testing::Values (EchoCase { 48000, 0.25f, 23999 },  // 500 ms
                       EchoCase { 44100, 0.25f, 22049 },
                       EchoCase { 48000, 1.0f, 95999 },   // 2 s, the longest
                       EchoCase { 44100, 1.0f, 88199 },
                       EchoCase { 48000, 0.001f, 95 },    // 2 ms, the shortest
                       EchoCase { 44100, 0.001f, 87 }));

class PedalDelayLoop : public ::testing::TestWithParam<int>
{
};

TEST_P (PedalDelayLoop, EchoesRepeatEveryMScaledByFeedback)
{
    // Echoes at M, 2M, 3M, 4M: the loop closes per sample, so the block length
    // plays no part (the old block-relative loop put them M + N apart).
    const int block = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    const int m = 23999; // 500 ms at 48 kHz
    std::vector<float> y ((size_t) (4 * m + 2 * block), 0.0f);
    y[0] = 1.0f;
    const float knobs[3] = { 0.5f, 0.25f, 0.5f };
    runInBlocks (*fx, DELAY, y, block, 48000, knobs);

    size_t at = (size_t) m;
    float level = 0.5f;
    for (int echo = 0; echo < 4; ++echo)
    {
        EXPECT_FLOAT_EQ (y[at], level) << "echo " << echo;
        EXPECT_EQ (y[at - 1], 0.0f) << "echo " << echo;
        EXPECT_EQ (y[at + 1], 0.0f) << "echo " << echo;
        at += (size_t) m;
        level *= 0.5f;
    }
}

INSTANTIATE_TEST_SUITE_P (Pedal, PedalDelayLoop, ::testing::Values (1, 32, 512, 1000, 8192));

TEST (PedalDelayLoop, ShortestDelayLoopsWithinOneBlock)
{
    // 2 ms at 48 kHz is M = 95: many echoes fall inside one 8,192-sample
    // block, each one M after the last.
    auto fx = std::make_unique<PedalEffects>();
    std::vector<float> y (8192, 0.0f);
    y[0] = 1.0f;
    const float knobs[3] = { 1.0f, 0.001f, 0.5f };
    fx->process (DELAY, y.data(), 8192, 48000, knobs);
    float level = 1.0f;
    for (size_t at = 95; at < y.size(); at += 95)
    {
        // An echo that has decayed under the state floor is gone from the
        // line: the echoes stop there instead of lingering for minutes.
        if (level < 1.0e-12f)
        {
            ASSERT_EQ (y[at], 0.0f) << at;
            continue;
        }
        ASSERT_FLOAT_EQ (y[at], level) << at;
        ASSERT_EQ (y[at - 1], 0.0f) << at;
        level *= 0.5f;
    }
}

//==============================================================================
// Reverb units: each loop is exactly its M samples long.

TEST (PedalReverbLoop, CombRecirculatesEveryMSamplesAtAnyBlockLength)
{
    // Early/Late 0 hears only the combs. RoomSize 1: L = 0.147 s; the
    // shortest comb (1116) has M = (int)(0.147 x 1116 / 1618 x 48000) - 1 and
    // its repeats come at M, 2M, 3M (the other combs are longer than 3M only
    // for the first repeat, so the first repeat alone is checked exactly
    // against the comb gain; the next ones are checked for being there).
    const float knobs[4] = { 1.0f, 1.0f, 1.0f, 0.0f };
    const float room = (float) std::min (0.3, (double) (int) (1.0f * 40.0f + 10.0f) * 0.00294);
    const int m = (int) (std::min (0.3f, room * 1116.0f / 1618.0f) * 48000.0f) - 1;
    for (int block : { 1, 64, 4096 })
    {
        auto fx = std::make_unique<PedalEffects>();
        std::vector<float> y ((size_t) (3 * m + 10), 0.0f);
        y[0] = 1.0f;
        runInBlocks (*fx, REVERB, y, block, 48000, knobs);
        const float gain = (float) ((double) (0.805f * 1.0f) / 0.828);
        EXPECT_FLOAT_EQ (y[(size_t) m], 0.25f);
        EXPECT_EQ (y[(size_t) m - 1], 0.0f);
        EXPECT_FLOAT_EQ (y[(size_t) (2 * m)], 0.25f * gain) << "block " << block;
        EXPECT_NE (y[(size_t) (3 * m)], 0.0f) << "block " << block;
    }
}

//==============================================================================
// Reverb.

TEST_F (PedalEffectsTest, ReverbCombsAloneStayDryUntilTheShortestComb)
{
    // Early/Late at its minimum hears (almost) only the combs; the shortest
    // comb, 1116/1618 of the 147 ms room, answers after
    // (int)(0.101392 s * 48000) - 1 = 4865 samples.
    std::vector<float> y (8192, 0.0f);
    y[0] = 1.0f;
    const float knobs[4] = { 1.0f, 0.5f, 1.0f, 0.0f };
    fx->process (REVERB, y.data(), 8192, 48000, knobs);

    EXPECT_EQ (y[0], 1.0f);
    for (size_t i = 1; i < 4865; ++i)
        ASSERT_EQ (y[i], 0.0f) << "sample " << i;
    EXPECT_NE (y[4865], 0.0f);
}

TEST_F (PedalEffectsTest, ReverbAllPassesAloneAnswerAtOnce)
{
    // Early/Late at 1 hears only the all-passes, whose feed-forward path adds
    // g x 0.25 x Mix of the input straight away (three times, in series).
    std::vector<float> y (64, 0.0f);
    y[0] = 1.0f;
    const float knobs[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
    fx->process (REVERB, y.data(), 64, 48000, knobs);

    const float g = (float) ((double) 0.7f / 0.828);
    float expected = 1.0f;
    for (int k = 0; k < 3; ++k)
        expected = (expected * g) * 0.25f + expected;
    EXPECT_FLOAT_EQ (y[0], expected);
    for (size_t i = 1; i < y.size(); ++i)
        ASSERT_EQ (y[i], 0.0f) << "sample " << i;
}

class PedalReverbDecay : public ::testing::TestWithParam<float>
{
};

TEST_P (PedalReverbDecay, FullReflectionStaysBoundedOverAMinute)
{
    // A minute of noise with the reflection factor at 1 (comb gains up to
    // 0.9988): the output levels off instead of growing.
    const float roomSize = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    const int sr = 48000;
    std::vector<float> y = noise (60 * sr, 0.5f, 21u);
    const float knobs[4] = { roomSize, 1.0f, 1.0f, 0.5f };
    runInBlocks (*fx, REVERB, y, 512, sr, knobs);

    float peak = 0.0f;
    for (float v : y)
    {
        ASSERT_TRUE (std::isfinite (v));
        peak = std::max (peak, std::abs (v));
    }
    EXPECT_LT (peak, 20.0f);
    const double late = rms (y, (size_t) (55 * sr), (size_t) (60 * sr));
    const double earlier = rms (y, (size_t) (45 * sr), (size_t) (50 * sr));
    EXPECT_LT (late, earlier * 1.15) << "still growing after 55 s";
}

TEST_P (PedalReverbDecay, FullReflectionTailDiesAway)
{
    const float roomSize = GetParam();
    auto fx = std::make_unique<PedalEffects>();
    const int sr = 48000;
    std::vector<float> y ((size_t) (40 * sr), 0.0f);
    for (size_t i = 0; i < 4800; ++i)
        y[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    const float knobs[4] = { roomSize, 1.0f, 1.0f, 0.5f };
    runInBlocks (*fx, REVERB, y, 512, sr, knobs);

    const double early = rms (y, (size_t) (1 * sr), (size_t) (5 * sr));
    const double late = rms (y, (size_t) (35 * sr), (size_t) (39 * sr));
    EXPECT_GT (early, 0.0);
    EXPECT_LT (late, early * 0.9);
}

INSTANTIATE_TEST_SUITE_P (Pedal, PedalReverbDecay, ::testing::Values (0.001f, 0.5f, 1.0f));
} // namespace
