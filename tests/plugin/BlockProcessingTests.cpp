#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <thread>

namespace
{
juce::MidiBuffer noMidi;

void process (GravelmoorAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    p.processBlock (buffer, noMidi);
}

// Runs `blocks` blocks of the test tone and returns the first output channel.
std::vector<float> renderTone (GravelmoorAudioProcessor& p, double rate, int block, int blocks)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < blocks; ++b)
    {
        fillTone (buffer, (int64_t) b * block, rate, 0);
        fillTone (buffer, (int64_t) b * block, rate, 1);
        process (p, buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}
} // namespace

TEST (BlockProcessing, LongBlocksAreProcessedInPiecesOfTheLargestBlock)
{
    // A 20,000-sample block (offline bounces send such) sounds exactly as the
    // same audio cut into pieces of 8,192, 8,192 and 3,616.
    for (double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto whole = makePrepared (rate, 2, 2, 20000), cut = makePrepared (rate, 2, 2, 8192);
        for (auto* p : { whole.get(), cut.get() })
        {
            setPlain (*p, "PEDAL_Delay499", 1.0f);
            setPlain (*p, "cab", 2.0f);
        }
        juce::AudioBuffer<float> buffer (2, 20000);
        fillTone (buffer, 0, rate, 0);
        fillTone (buffer, 0, rate, 1);
        juce::AudioBuffer<float> pieces (buffer);

        process (*whole, buffer);
        for (int start = 0; start < 20000; start += 8192)
        {
            const int n = std::min (8192, 20000 - start);
            juce::AudioBuffer<float> piece (pieces.getArrayOfWritePointers(), 2, start, n);
            process (*cut, piece);
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_TRUE (bitIdentical (buffer.getReadPointer (ch), pieces.getReadPointer (ch), 20000));
        EXPECT_GT (whole->params.levelIn->get(), 0.0f) << "the meters see it too";
    }
}

TEST (BlockProcessing, SupportedBusLayouts)
{
    // One bass in; out on one channel or both of a stereo pair. Nothing else,
    // so no channel ever carries dry audio.
    auto p = makeProcessor();
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet in, out; bool supported; };
    const Case cases[] = {
        { mono, mono, true },
        { mono, stereo, true },
        { stereo, stereo, true },
        { stereo, mono, false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { stereo, juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::disabled(), stereo, false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (BlockProcessing, UnsupportedRateOnlyGatesAndHighPasses)
{
    for (bool channel1 : { true, false })
    {
        SCOPED_TRACE (channel1 ? "channel 1" : "channel 2");
        auto p = makePrepared (32000.0);
        setPlain (*p, "chanelDrive", channel1 ? 1.0f : 0.0f);
        setPlain (*p, "noise", 1.0f);

        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
        {
            buffer.setSample (0, i, 0.0005f * (float) (i % 7)); // quiet, so channel 2's gate acts
            buffer.setSample (1, i, 0.25f);
        }
        std::vector<float> expected (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
        if (! channel1)
        {
            // Reference gate, written plainly. A new gate set above zero
            // starts shut, as a long silence leaves it.
            float envelope = 0.0f, gain = 0.01f;
            for (auto& x : expected)
            {
                const float a = std::abs (x);
                envelope = a > envelope ? (float) (0.99 * envelope + 0.01 * a) : (float) (0.9995 * envelope + 0.0005 * a);
                gain = (double) 1.0f * 0.001 > envelope ? (float) (gain * 0.999) : (float) (gain * 1.1);
                gain = std::max (std::min (gain, 1.0f), 0.01f);
                x = gain * x;
            }
        }
        RCfilt highPass;
        highPass.setup (false, 8.0f, 44100); // coefficient of the internal rate
        highPass.Apply ({ expected.data(), 256, 32000 });

        process (*p, buffer);
        EXPECT_TRUE (bitIdentical (buffer.getReadPointer (0), expected.data(), 256));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.25f) << "second channel untouched";
    }
}

TEST (BlockProcessing, OutputChannelLayouts)
{
    struct Case { int ins, outs; };
    // The three layouts the processor accepts (SupportedBusLayouts).
    for (auto c : { Case { 1, 1 }, Case { 2, 2 }, Case { 1, 2 } })
    {
        SCOPED_TRACE (juce::String (c.ins) + " in, " + juce::String (c.outs) + " out");
        auto p = makePrepared (48000.0, c.ins, c.outs);
        auto reference = makePrepared (48000.0, 1, 1);
        const int channels = std::max (c.ins, c.outs);
        juce::AudioBuffer<float> buffer (channels, 128), mono (1, 128);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (ch, i, 0.1f * (float) (ch + 1));
        fillTone (buffer, 0, 48000.0, 0);
        fillTone (mono, 0, 48000.0, 0);

        process (*p, buffer);
        process (*reference, mono);
        EXPECT_TRUE (bitIdentical (buffer.getReadPointer (0), mono.getReadPointer (0), 128));
        if (c.outs == 2)
        {
            EXPECT_TRUE (bitIdentical (buffer.getReadPointer (1), mono.getReadPointer (0), 128));
        }
    }
}

TEST (BlockProcessing, OnlyTheFirstInputIsProcessed)
{
    auto p = makePrepared (48000.0);
    auto silent = makePrepared (48000.0);
    juce::AudioBuffer<float> buffer (2, 256), zeros (2, 256);
    buffer.clear();
    zeros.clear();
    fillTone (buffer, 0, 48000.0, 1);
    process (*p, buffer);
    process (*silent, zeros);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE (bitIdentical (buffer.getReadPointer (ch), zeros.getReadPointer (0), 256));
}

TEST (BlockProcessing, CabinetNoneValuesAreTheSameGainAndVolumeScalesTheOutput)
{
    auto render = [] (float cab, float volume)
    {
        auto p = makePrepared (48000.0);
        setPlain (*p, "cab", cab);
        setPlain (*p, "volume", volume);
        return renderTone (*p, 48000.0, 256, 8);
    };
    const auto none = render (1.0f, 0.5f);
    for (float cab : { 6.0f, 8.0f, 13.0f })
        EXPECT_EQ (render (cab, 0.5f), none) << cab;

    const auto quarter = render (1.0f, 0.25f);
    for (size_t i = 0; i < none.size(); ++i)
        ASSERT_EQ (quarter[i], none[i] * 0.5f);

    for (float v : render (1.0f, 0.0f))
        ASSERT_EQ (v, 0.0f);
}

TEST (BlockProcessing, MetersFollowPeaksAndDecayEachPeriod)
{
    auto p = makePrepared (48000.0); // meter period 14400
    juce::AudioBuffer<float> buffer (2, 512);
    auto block = [&] (float value) { buffer.clear(); for (int i = 0; i < 512; ++i) buffer.setSample (0, i, value); process (*p, buffer); };

    block (0.5f);
    EXPECT_EQ (p->params.levelIn->get(), 0.0f) << "the first block only collects the peak";
    block (0.5f);
    EXPECT_NEAR (p->params.levelIn->get(), 50.0f, 1e-4f);

    // Silence: the first update after the period mixes in this period's peak.
    std::vector<float> updates;
    float last = p->params.levelIn->get();
    for (int b = 0; b < 200 && updates.size() < 4; ++b)
    {
        block (0.0f);
        if (p->params.levelIn->get() != last)
            updates.push_back (last = p->params.levelIn->get());
    }
    ASSERT_GE (updates.size(), 3u);
    // The period that held the tone updates to 0.5 * 30 + 50 * 0.7 = 50 (no
    // change); each silent period after it multiplies the meter by 0.7.
    EXPECT_NEAR (updates[0], 35.0f, 1e-3f);
    EXPECT_NEAR (updates[1], 24.5f, 1e-3f);
    EXPECT_NEAR (updates[2], 17.15f, 1e-3f);
}

// A meter is written back when its value changes, not again at every block
// of a steady peak: the host would be told the same value twenty times a
// second. A peak over full scale is where it showed: the meter's range holds
// it at 100, which never equals the peak.
TEST (BlockProcessing, ASteadyPeakIsWrittenBackOnce)
{
    for (float level : { 0.5f, 1.5f })
    {
        SCOPED_TRACE (level);
        auto p = makePrepared (48000.0);
        juce::AudioBuffer<float> buffer (2, 512);
        auto block = [&] { buffer.clear(); for (int i = 0; i < 512; ++i) buffer.setSample (0, i, level); process (*p, buffer); };
        // A few blocks for the peaks through the chain to settle, each
        // one's write-backs delivered as the message thread would.
        for (int b = 0; b < 4; ++b)
        {
            block();
            p->writeBack.deliver();
        }
        EXPECT_EQ (p->params.levelIn->get(), std::min (100.0f, level * 100.0f));
        for (int b = 0; b < 10; ++b)
        {
            block();
            EXPECT_EQ (p->writeBack.pending(), 0) << "block " << b;
            p->writeBack.deliver();
        }
    }
}

TEST (BlockProcessing, NoiseGateFallsSlowlyAndOpensFast)
{
    auto p = makePrepared (48000.0);
    setPlain (*p, "noise", 1.0f);
    juce::AudioBuffer<float> buffer (2, 64);

    // A new gate starts shut, as after a long silence.
    buffer.clear();
    process (*p, buffer);
    EXPECT_EQ (p->gate.gain, 0.01f);

    // From open, with the envelope under the threshold, it falls slowly.
    p->gate.gain = 1.0f;
    p->gate.envelope = 0.0f;

    int samples = 0;
    while (p->gate.gain > 0.01f && samples < 20000)
    {
        for (int i = 0; i < 64; ++i)
            buffer.setSample (0, i, 0.0005f);
        process (*p, buffer);
        samples += 64;
    }
    EXPECT_EQ (p->gate.gain, 0.01f);
    EXPECT_NEAR (samples, 4603, 64); // ln(0.01) / ln(0.999)

    // A note well above the threshold opens it again within about 49 samples.
    samples = 0;
    while (p->gate.gain < 1.0f && samples < 1000)
    {
        for (int i = 0; i < 8; ++i)
            buffer.setSample (0, i, 0.5f);
        buffer.setSize (2, 8, true);
        process (*p, buffer);
        samples += 8;
    }
    EXPECT_EQ (p->gate.gain, 1.0f);
    EXPECT_LE (samples, 56);

    // Channel 1 leaves the gate state alone.
    setPlain (*p, "chanelDrive", 1.0f);
    const float envelope = p->gate.envelope;
    buffer.clear();
    process (*p, buffer);
    EXPECT_EQ (p->gate.envelope, envelope);
}

TEST (BlockProcessing, ChainPositionSixRunsNothingAndDuplicatesAreAllowed)
{
    auto p = makePrepared (48000.0);
    for (int i = 0; i < 6; ++i)
        setPlain (*p, p->params.order[i]->paramID, 6.0f);
    const auto allSix = renderTone (*p, 48000.0, 256, 4);
    auto q = makePrepared (48000.0);
    EXPECT_EQ (allSix, renderTone (*q, 48000.0, 256, 4)) << "pedals are off: position 6 is just skipped";
}

//------------------------------------------------------------------------------
// Mended faults

TEST (BlockProcessing, HighRateBlocksOfAnyLengthNeverCarryStaleSamples)
{
    struct Case { double rate; int n; };
    for (auto c : { Case { 96000.0, 257 }, Case { 88200.0, 1 }, Case { 192000.0, 258 }, Case { 176400.0, 3 }, Case { 192000.0, 8191 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.n));
        auto p = makePrepared (c.rate);
        // Poison the interpolators' buffers: nothing of it may reach the output.
        std::fill (std::begin (p->up2.buffer), std::end (p->up2.buffer), 1.0e6f);
        std::fill (std::begin (p->up4.buffer), std::end (p->up4.buffer), 1.0e6f);
        juce::AudioBuffer<float> buffer (2, c.n);
        fillTone (buffer, 0, c.rate, 0);
        process (*p, buffer);
        EXPECT_LT (buffer.getMagnitude (0, 0, c.n), 100.0f);
        EXPECT_LT (buffer.getMagnitude (1, 0, c.n), 100.0f);
    }
}

TEST (BlockProcessing, NonFiniteInputIsSilencedAndTheChainRecoversAtOnce)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        auto dirty = makePrepared (rate);
        auto clean = makePrepared (rate);
        for (auto* p : { dirty.get(), clean.get() })
        {
            setPlain (*p, "boost2", 1.0f);
            setPlain (*p, "cab", 3.0f);
        }
        juce::AudioBuffer<float> a (2, 256), b (2, 256);
        for (int block = 0; block < 6; ++block)
        {
            fillTone (a, block * 256, rate, 0);
            fillTone (b, block * 256, rate, 0);
            if (block == 2)
            {
                const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity() };
                for (int k = 0; k < 3; ++k)
                {
                    a.setSample (0, 10 + 50 * k, bad[k]);
                    b.setSample (0, 10 + 50 * k, 0.0f);
                }
            }
            process (*dirty, a);
            process (*clean, b);
            ASSERT_TRUE (bitIdentical (a.getReadPointer (0), b.getReadPointer (0), 256)) << "block " << block;
        }
        EXPECT_EQ (dirty->params.levelIn->get(), clean->params.levelIn->get());
    }
}

TEST (BlockProcessing, CabinetChangeFromAnotherThreadWaitsForTheAudioThread)
{
    auto p = makePrepared (48000.0);
    setPlain (*p, "cab", 2.0f);
    juce::AudioBuffer<float> buffer (2, 128);
    fillTone (buffer, 0, 48000.0, 0);
    process (*p, buffer);
    ASSERT_EQ (p->getSelectedCabinetRow(), 0);
    const auto stateBefore = p->cabinet.lowPass.state[0][0];

    std::thread host ([&] { setPlain (*p, "cab", 4.0f); });
    host.join();
    // The listener only records the request: the running filter is untouched.
    EXPECT_EQ (p->getSelectedCabinetRow(), 0);
    EXPECT_EQ (p->cabinet.lowPass.state[0][0], stateBefore);

    buffer.clear();
    process (*p, buffer);
    EXPECT_EQ (p->getSelectedCabinetRow(), 2);
}
