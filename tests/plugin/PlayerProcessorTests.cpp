// The groove player and looper inside the processor: what a host sees.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TestHelpers.h"

namespace
{
// Renders silence (or a tone) through the processor in blocks; returns the
// first output channel.
std::vector<float> render (GravelmoorAudioProcessor& p, double rate, double seconds, int block, bool tone = false)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const long total = (long) (seconds * rate);
    for (long start = 0; start < total; start += block)
    {
        const int n = (int) std::min<long> (block, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, tone ? testTone (start + i, rate) : 0.0f);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }
    return out;
}

std::unique_ptr<GravelmoorAudioProcessor> playing (double rate, int block, int style = 1, float tempo = 60.0f)
{
    auto p = makePrepared (rate, 2, 2, block);
    setPlain (*p, "playerVolume", 1.0f);
    setPlain (*p, "playerStyle", (float) style);
    setPlain (*p, "playerTempo", tempo);
    setPlain (*p, "play", 1.0f);
    return p;
}

// The first sample from which the output is clearly sounding.
long onset (const std::vector<float>& x, long from, float level = 1e-3f)
{
    for (long i = from; i < (long) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > level)
            return i;
    return -1;
}

TEST (ProcessorPlayer, GrooveSoundsFromTheFirstSamples)
{
    auto p = playing (48000.0, 512);
    const auto out = render (*p, 48000.0, 0.5, 512);
    EXPECT_GE (onset (out, 0), 0);
    EXPECT_LT (onset (out, 0), 48) << "the first hit starts on the first sample (1 ms allowed for its attack)";

    auto silent = makePrepared (48000.0, 2, 2, 512);
    const auto quiet = render (*silent, 48000.0, 0.5, 512);
    EXPECT_EQ (onset (quiet, 0, 0.0f), -1) << "the player off adds nothing";
}

TEST (ProcessorPlayer, SameGrooveAtEveryBlockSize)
{
    std::vector<float> reference;
    for (int block : { 32, 512, 4096 })
    {
        auto p = playing (48000.0, block, 6, 137.0f);
        const auto out = render (*p, 48000.0, 4.0, block);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference) << "block " << block;
    }
}

TEST (ProcessorPlayer, HighHostRatesKeepTheBeat)
{
    // At 60 BPM style 1 hits on the first sample and again half a bar later
    // (time 0.5, two beats = 2 s): the player runs at the working rate and
    // the hits land where they do at 48 kHz.
    for (double rate : { 96000.0, 192000.0, 88200.0, 176400.0 })
    {
        SCOPED_TRACE (rate);
        auto p = playing (rate, 512);
        const auto out = render (*p, rate, 2.5, 512);
        const long first = onset (out, 0);
        ASSERT_GE (first, 0);
        EXPECT_LT (first, (long) (rate * 0.002));
        const long second = onset (out, (long) (rate * 1.9));
        EXPECT_NEAR ((double) second / rate, 2.0, 0.01);
    }
}

TEST (ProcessorPlayer, RecordingStartsThePlayerAndEndingItStopsIt)
{
    auto p = makePrepared (48000.0, 2, 2, 512);
    setPlain (*p, "record", 1.0f);
    render (*p, 48000.0, 0.1, 512);
    EXPECT_EQ (plainValue (*p, "play"), 1.0f) << "the player runs for the count-in, and play says so";

    setPlain (*p, "record", 0.0f);
    render (*p, 48000.0, 0.1, 512);
    EXPECT_EQ (plainValue (*p, "play"), 0.0f);
}

TEST (ProcessorPlayer, PlayOffWhileRecordingStopsTheDrumsOnly)
{
    // 120 BPM, one beat recorded: count-in 2 s, take 0.5 s, then the loop.
    auto p = makePrepared (48000.0, 2, 2, 256);
    setPlain (*p, "playerTempo", 120.0f);
    setPlain (*p, "recordBeats", 1.0f);
    setPlain (*p, "record", 1.0f);
    render (*p, 48000.0, 2.25, 256, true); // the count-in and half the take, with the bass playing

    setPlain (*p, "play", 0.0f);
    render (*p, 48000.0, 0.1, 256, true);
    EXPECT_EQ (plainValue (*p, "play"), 0.0f) << "play stays off: the drums stop";

    // The take goes on: with the bass silent from here, the loop plays back.
    const auto out = render (*p, 48000.0, 2.0, 256, false);
    float peak = 0.0f;
    for (float v : out)
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.01f) << "the recorded beat plays back under silence";
}
} // namespace
