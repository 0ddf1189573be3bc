#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <cmath>

namespace
{
// Amplitude of one frequency in a signal (a single DFT bin, Hann window).
double amplitudeAt (const std::vector<float>& x, double frequency, double rate)
{
    const double pi = 3.141592653589793;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n);
        const double phase = 2.0 * pi * frequency * (double) i / rate;
        re += w * x[i] * std::cos (phase);
        im += w * x[i] * std::sin (phase);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

// One second of a steady 110 Hz note through the chain, after a settling second.
std::vector<float> renderSteadyNote (double rate, float cab)
{
    auto p = makePrepared (rate, 2, 2, 480);
    setPlain (*p, "cab", cab);
    setPlain (*p, "chanelDrive", 1.0f);
    const int total = (int) rate * 2;
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += 480)
    {
        for (int i = 0; i < 480; ++i)
        {
            const double t = (double) (start + i) / rate;
            buffer.setSample (0, i, (float) (0.2 * std::sin (2.0 * 3.141592653589793 * 110.0 * t)));
        }
        p->processBlock (buffer, midi);
        if (start >= total / 2)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
    }
    return out;
}
} // namespace

TEST (ChainStages, PresenceAtZeroLeavesTheBlockUntouched)
{
    auto p = makePrepared (48000.0);
    setPlain (*p, "presence", 0.0f);
    std::vector<float> x (300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = testTone ((int64_t) i, 48000.0) + ((i % 3) == 0 ? 0.2f : -0.1f);
    auto y = x;
    p->presence.Apply ({ y.data(), (int) y.size(), 48000 }, 0.0f);
    EXPECT_EQ (y, x);

    p->presence.Apply ({ y.data(), (int) y.size(), 48000 }, 1.0f);
    EXPECT_NE (y, x);
}

TEST (ChainStages, HighHostRatesSoundLikeTheWorkingRate)
{
    for (float cab : { 1.0f, 3.0f })
    {
        SCOPED_TRACE (cab);
        const auto base = renderSteadyNote (48000.0, cab);
        for (double rate : { 96000.0, 192000.0 })
        {
            SCOPED_TRACE (rate);
            const auto high = renderSteadyNote (rate, cab);
            // The note and the harmonics the tube stage adds, up to 10 kHz.
            int compared = 0;
            for (double f : { 110.0, 220.0, 330.0, 440.0, 550.0, 660.0, 770.0, 880.0, 1650.0, 3300.0, 6600.0, 9900.0 })
            {
                const double a = amplitudeAt (base, f, 48000.0);
                const double b = amplitudeAt (high, f, rate);
                if (a < 1e-4) // below -80 dBFS a partial carries no sound worth comparing
                    continue;
                EXPECT_NEAR (20.0 * std::log10 (b / a), 0.0, 1.0) << f << " Hz";
                ++compared;
            }
            EXPECT_GE (compared, 5);
        }
    }
}

TEST (ChainStages, BoostOffLeavesTheBoostFiltersAlone)
{
    auto p = makePrepared (48000.0);
    setPlain (*p, "boost2", 1.0f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
    {
        fillTone (buffer, b * 256, 48000.0);
        p->processBlock (buffer, midi);
    }
    const RCfilt lowPass = p->amplifier.boost.lowPass, highPass = p->amplifier.boost.highPass;
    ASSERT_NE (lowPass.previousOutput, 0.0f);

    setPlain (*p, "boost2", 0.0f);
    for (int b = 4; b < 8; ++b)
    {
        fillTone (buffer, b * 256, 48000.0);
        p->processBlock (buffer, midi);
    }
    EXPECT_EQ (p->amplifier.boost.lowPass.previousOutput, lowPass.previousOutput);
    EXPECT_EQ (p->amplifier.boost.highPass.previousOutput, highPass.previousOutput);
    EXPECT_EQ (p->amplifier.boost.highPass.previousInput, highPass.previousInput);
}

TEST (ChainStages, ChannelSwitchActsAtTheNextBlockAndKeepsTheCompressor)
{
    auto p = makePrepared (48000.0);
    setPlain (*p, "volumeDrive", 1.0f);
    setPlain (*p, "volumeClean", 0.01f); // channel 1 is 40 dB quieter
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float level = 0.0f;
    for (int b = 0; b < 40; ++b)
    {
        fillTone (buffer, b * 256, 48000.0);
        p->processBlock (buffer, midi);
        level = buffer.getRMSLevel (0, 0, 256);
    }
    const float envelope = p->amplifier.compressor.envelope, gain = p->amplifier.compressor.gain;
    ASSERT_GT (gain, 0.0f);
    const Nineband channel2Equaliser = p->amplifier.equaliser2;

    setPlain (*p, "chanelDrive", 1.0f);
    EXPECT_EQ (p->amplifier.compressor.envelope, envelope);
    EXPECT_EQ (p->amplifier.compressor.gain, gain);

    fillTone (buffer, 40 * 256, 48000.0);
    p->processBlock (buffer, midi);
    // The first samples still carry the short tails of the presence and
    // output filters, which run on after the channel.
    const float switched = buffer.getRMSLevel (0, 128, 128);
    // At least the 40 dB of the volumes (channel 1's equaliser also starts
    // from rest, so its bands are still ringing up).
    EXPECT_LT (20.0f * std::log10 (switched / level), -37.0f);
    // The compressor ran on from its state; channel 2's equaliser rested.
    EXPECT_NE (p->amplifier.compressor.gain, 0.0f);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (p->amplifier.equaliser2.band[k].state[0][0], channel2Equaliser.band[k].state[0][0]);
}
