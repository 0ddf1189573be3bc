// Whatever arrives (absurd audio, NaN automation), the processor stays finite
// and is back to normal soon after: no stage is left stuck.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "TestHelpers.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

void everyPedalOn (juce::AudioProcessor& p, bool withEchoes)
{
    for (const char* id : { "PEDAL_CHORUS199", "PEDAL_TREMOLO399", "PEDAL_Compressor599", "PEDAL_drive699", "boost2" })
        setPlain (p, id, 1.0f);
    setPlain (p, "cab", 3.0f);
    if (withEchoes)
        for (const char* id : { "PEDAL_REVERB299", "PEDAL_Delay499" })
            setPlain (p, id, 1.0f);
}

float bassAt (size_t i)
{
    return testTone ((int64_t) i, rate, 0.5f);
}

// Renders `seconds` of the bass signal in blocks; `disturb` may change the
// block (or the processor) before block k is processed and is told the block
// index.
std::vector<float> render (juce::AudioProcessor& p, double seconds,
                           const std::function<void (juce::AudioBuffer<float>&, int)>& disturb)
{
    const size_t total = (size_t) (seconds * rate);
    std::vector<float> out;
    out.reserve (total);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0, k = 0; start < total; start += block, ++k)
    {
        for (int i = 0; i < block; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, bassAt (start + (size_t) i));
        if (disturb)
            disturb (buffer, (int) k);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}

double rmsOf (const std::vector<float>& x, double from, double to)
{
    double sum = 0.0;
    const size_t a = (size_t) (from * rate), b = (size_t) (to * rate);
    for (size_t i = a; i < b; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (b - a));
}

double rmsDifference (const std::vector<float>& x, const std::vector<float>& y, double from, double to)
{
    double sum = 0.0;
    const size_t a = (size_t) (from * rate), b = (size_t) (to * rate);
    for (size_t i = a; i < b; ++i)
        sum += ((double) x[i] - y[i]) * ((double) x[i] - y[i]);
    return std::sqrt (sum / (double) (b - a));
}

bool allFinite (const std::vector<float>& x)
{
    for (float v : x)
        if (! std::isfinite (v))
            return false;
    return true;
}

const int disturbedBlock = (int) (1.0 * rate) / block; // about one second in

struct AudioCase
{
    const char* name;
    float value;   // what fills the disturbed block(s)
    bool square;   // a full-scale square wave for 10 s instead
};

class HostileAudio : public ::testing::TestWithParam<AudioCase>
{
};

TEST_P (HostileAudio, OutputMatchesAnUndisturbedTwinTwoSecondsLater)
{
    const AudioCase c = GetParam();
    const double disturbanceSeconds = c.square ? 10.0 : (double) block / rate;
    const double end = 1.0 + disturbanceSeconds + 3.0;
    const int lastDisturbed = c.square ? disturbedBlock + (int) (10.0 * rate) / block : disturbedBlock;

    auto twin = makePrepared (rate, 2, 2, block);
    everyPedalOn (*twin, false);
    const auto expected = render (*twin, end, {});

    auto p = makePrepared (rate, 2, 2, block);
    everyPedalOn (*p, false);
    const auto actual = render (*p, end, [&] (juce::AudioBuffer<float>& b, int k)
    {
        if (k < disturbedBlock || k > lastDisturbed)
            return;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                b.setSample (ch, i, c.square ? ((((size_t) k * block + (size_t) i) / 100) % 2 == 0 ? 1.0f : -1.0f) : c.value);
    });

    ASSERT_TRUE (allFinite (actual));
    const double from = (double) (lastDisturbed + 1) * block / rate + 2.0;
    const double reference = rmsOf (expected, from, from + 0.5);
    ASSERT_GT (reference, 0.01);
    EXPECT_LT (rmsDifference (actual, expected, from, from + 0.5), 0.01 * reference);
}

INSTANTIATE_TEST_SUITE_P (
    Processor, HostileAudio,
    ::testing::Values (AudioCase { "HugePositive", 3.4e38f, false },
                       AudioCase { "HugeNegative", -3.4e38f, false },
                       AudioCase { "NaN", std::numeric_limits<float>::quiet_NaN(), false },
                       AudioCase { "PlusInfinity", std::numeric_limits<float>::infinity(), false },
                       AudioCase { "MinusInfinity", -std::numeric_limits<float>::infinity(), false },
                       AudioCase { "Denormal", 1.0e-40f, false },
                       AudioCase { "FullScaleSquareForTenSeconds", 0.0f, true }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (HostileAudio, EchoesOfADisturbanceDieAway)
{
    // With the delay and reverb on too, the output stays finite and what the
    // disturbance changed fades with the echoes.
    for (float value : { 3.4e38f, std::numeric_limits<float>::quiet_NaN(), 60.0f })
    {
        SCOPED_TRACE (value);
        auto twin = makePrepared (rate, 2, 2, block);
        everyPedalOn (*twin, true);
        const auto expected = render (*twin, 12.0, {});

        auto p = makePrepared (rate, 2, 2, block);
        everyPedalOn (*p, true);
        const auto actual = render (*p, 12.0, [&] (juce::AudioBuffer<float>& b, int k)
        {
            if (k == disturbedBlock)
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, block);
        });
        ASSERT_TRUE (allFinite (actual));
        EXPECT_LT (rmsDifference (actual, expected, 10.0, 12.0), 0.5 * rmsDifference (actual, expected, 1.5, 3.5));
    }
}

//==============================================================================
// NaN or infinite automation of every parameter for one block: the value
// counts as the parameter's last finite one, so nothing changes at all, not
// even the phase of an LFO.

class HostileAutomation : public ::testing::TestWithParam<float>
{
};

TEST_P (HostileAutomation, NonFiniteValueOnEveryParameterForOneBlockChangesNothing)
{
    const float value = GetParam();
    auto twin = makePrepared (rate, 2, 2, block);
    everyPedalOn (*twin, true);
    const auto expected = render (*twin, 4.0, {});

    auto p = makePrepared (rate, 2, 2, block);
    everyPedalOn (*p, true);
    std::vector<float> saved;
    const auto actual = render (*p, 4.0, [&] (juce::AudioBuffer<float>&, int k)
    {
        auto& parameters = p->getParameters();
        if (k == disturbedBlock)
            for (auto* parameter : parameters)
            {
                saved.push_back (parameter->getValue());
                parameter->setValueNotifyingHost (value);
            }
        if (k == disturbedBlock + 1)
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (saved[(size_t) i]);
    });
    ASSERT_TRUE (allFinite (actual));
    EXPECT_EQ (actual, expected);
}

INSTANTIATE_TEST_SUITE_P (Processor, HostileAutomation,
                          ::testing::Values (std::numeric_limits<float>::quiet_NaN(),
                                             std::numeric_limits<float>::infinity(),
                                             -std::numeric_limits<float>::infinity()));
} // namespace

namespace
{
// Blocks of a tone through a prepared processor, every output sample checked
// to be finite.
struct ToneBlocks
{
    ToneBlocks (GravelmoorAudioProcessor& processor, int blockLength, double sampleRate)
        : p (processor), length (blockLength), rate (sampleRate), buffer (2, blockLength)
    {
    }

    GravelmoorAudioProcessor& p;
    int length;
    double rate;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int64_t position = 0;

    void run (int blocks)
    {
        for (int k = 0; k < blocks; ++k, position += length)
        {
            fillTone (buffer, position, rate, 0);
            fillTone (buffer, position, rate, 1);
            p.processBlock (buffer, midi);
            for (int i = 0; i < length; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << "sample " << position + i;
        }
    }
};

TEST (HostileState, AConverterLeftNonFiniteIsResetWithItsPartner)
{
    // At 96 kHz with odd block lengths the decimator's phase and the
    // interpolator's carried samples must stay in step; if either side ever
    // held a NaN, both start afresh together and the chain keeps giving
    // whole, finite blocks.
    auto p = makePrepared (96000.0, 2, 2, 512);
    ToneBlocks tone { *p, 333, 96000.0 };
    tone.run (3);
    ASSERT_NE (p->down2.phase, 0) << "333 is odd: the decimator is mid-grid";
    p->up2.filter.state[0][0] = std::numeric_limits<float>::quiet_NaN();
    tone.run (1);
    EXPECT_EQ (p->down2.phase, 0);
    EXPECT_EQ (p->up2.carriedCount, 0);
    tone.run (20);
    EXPECT_GT (tone.buffer.getMagnitude (0, 0, 333), 0.01f) << "sounding again";
}

TEST (HostileState, ABadStateTheOutputDoesNotShowIsStillClearedWithin256Samples)
{
    // A cabinet chosen and then bypassed keeps its filter; a NaN left in it
    // never reaches the output, so only the regular look at the states can
    // find it. In blocks of 32 it is gone within 256 samples.
    auto p = makePrepared (48000.0, 2, 2, 32);
    ToneBlocks tone { *p, 32, 48000.0 };
    setPlain (*p, "cab", 3.0f);
    tone.run (4);
    setPlain (*p, "cab", 1.0f);
    tone.run (1);
    ASSERT_EQ (p->cabinet.row, 1) << "the bypassed cabinet keeps its filter";
    p->cabinet.cabinet.state[3][1] = std::numeric_limits<float>::quiet_NaN();
    tone.run (1);
    ASSERT_GT (tone.buffer.getMagnitude (0, 0, 32), 0.0f) << "the output does not show it";
    tone.run (7);
    EXPECT_TRUE (p->cabinet.isFinite());
}
} // namespace
