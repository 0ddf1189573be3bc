/*
 * Tests the pedal chain. The first test checks which slots run before and after the amp for given
 * order and placement parameters. The others check that switched-off pedals leave the output bit
 * for bit unchanged, that each pedal alters the sound when on, and that a delay switched off keeps
 * its echo until it is back on. pass reads the chain after a settings refresh. render pushes a
 * continuous tone block by block and keeps the first channel, so two processors with equal
 * settings can be compared by exact vector equality.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

namespace
{
std::vector<int> pass (GravelmoorAudioProcessor& p, bool before)
{
    // Block processing reads the parameters at the start of a block.
    p.settings.refresh();
    // passOrder writes at most one slot per order position into the six-entry array and returns
    // how many it wrote.
    int slots[6];
    const int n = p.passOrder (before, slots);
    return std::vector<int> (slots, slots + n);
}

void setOrder (GravelmoorAudioProcessor& p, std::initializer_list<int> values)
{
    // Value i goes to order parameter i, which is position i of the chain.
    int i = 0;
    for (int v : values)
        setPlain (p, p.params.order[i++]->paramID, (float) v);
}

std::vector<float> render (GravelmoorAudioProcessor& p, int blocks, int block = 256)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // Starting the tone at the block's first sample keeps it continuous across blocks.
        fillTone (buffer, (int64_t) b * block, 48000.0, 0);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
    }
    return out;
}
} // namespace

TEST (PedalBoard, PassesFollowOrderAndPlacement)
{
    struct Case
    {
        const char* what;
        std::vector<int> order;
        std::vector<int> flipped; // slots whose placement is flipped
        std::vector<int> before, after;
    };
    // order[i] names the slot at position i, and 6 leaves that position empty. Take the reversed
    // case: positions hold 5, 4, 3, 2, 1, 0, and the slots placed before the amp (0, 4 and 5) come
    // out as 5, 4, 0 in position order.
    const Case cases[] = {
        { "defaults", { 0, 1, 2, 3, 4, 5 }, {}, { 0, 4, 5 }, { 1, 2, 3 } },
        { "reversed", { 5, 4, 3, 2, 1, 0 }, {}, { 5, 4, 0 }, { 3, 2, 1 } },
        { "duplicate runs twice, the missing slot never", { 3, 3, 2, 1, 4, 5 }, {}, { 4, 5 }, { 3, 3, 2, 1 } },
        { "position 6 runs nothing", { 6, 1, 6, 3, 4, 6 }, {}, { 4 }, { 1, 3 } },
        { "flipped placements keep chain order", { 0, 1, 2, 3, 4, 5 }, { 0, 2 }, { 2, 4, 5 }, { 0, 1, 3 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeProcessor();
        int i = 0;
        for (int v : c.order)
            setPlain (*p, p->params.order[i++]->paramID, (float) v);
        for (int slot : c.flipped)
            p->getPedal (slot).isBefore->setValueNotifyingHost (p->getPedal (slot).runsBeforeAmp() ? 0.0f : 1.0f);
        EXPECT_EQ (pass (*p, true), c.before);
        EXPECT_EQ (pass (*p, false), c.after);
    }
}

TEST (PedalBoard, SwitchedOffPedalsLeaveTheSignalAlone)
{
    auto reference = makePrepared (48000.0);
    auto p = makePrepared (48000.0);
    // Every knob, placement and order scrambled, every pedal off.
    juce::Random random (3);
    for (int s = 0; s < 6; ++s)
    {
        auto& pedal = p->getPedal (s);
        for (int k = 0; k < pedal.knobCount; ++k)
            pedal.knobs[k]->setValueNotifyingHost (random.nextFloat());
        pedal.isBefore->setValueNotifyingHost (random.nextBool() ? 1.0f : 0.0f);
    }
    // Slot 2 appears twice and slot 4 not at all.
    setOrder (*p, { 2, 2, 5, 0, 1, 3 });
    EXPECT_EQ (render (*p, 8), render (*reference, 8));
}

TEST (PedalBoard, EachPedalChangesTheSoundWhenOn)
{
    auto reference = makePrepared (48000.0);
    const auto dry = render (*reference, 40);
    for (int s = 0; s < 6; ++s)
    {
        auto p = makePrepared (48000.0);
        auto& pedal = p->getPedal (s);
        SCOPED_TRACE (pedal.displayName);
        pedal.onOff->setValueNotifyingHost (1.0f);
        // Slot 3 is the delay. The 40 blocks of 256 samples last about 213 ms, so the delay is
        // shortened for its echo to land inside the render.
        if (s == 3)
            pedal.knobs[1]->setValueNotifyingHost (0.05f); // a 100 ms delay, inside the render
        EXPECT_NE (render (*p, 40), dry);
    }
}

TEST (PedalBoard, EchoesWaitWhileTheDelayIsOffAndSoundWhenItIsBackOn)
{
    auto p = makePrepared (48000.0);
    auto& delay = p->getPedal (3);
    delay.onOff->setValueNotifyingHost (1.0f);
    setPlain (*p, delay.knobs[0]->paramID, 1.0f);   // Mix
    setPlain (*p, delay.knobs[1]->paramID, 0.05f);  // 100 ms: M = 4799 samples at 48 kHz
    setPlain (*p, delay.knobs[2]->paramID, 0.001f); // Feedback at its minimum
    setPlain (*p, "noise", 0.0f);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Clears the block, adds a tone burst when asked, processes it, and returns the peak of the
    // first channel.
    auto runBlock = [&] (bool burst) {
        buffer.clear();
        if (burst)
            fillTone (buffer, 0, 48000.0, 0);
        p->processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, 512);
    };

    // Let the compressor's gain rise from its start at 0 with the pedal off.
    delay.onOff->setValueNotifyingHost (0.0f);
    for (int b = 0; b < 200; ++b)
        runBlock (b < 150);

    delay.onOff->setValueNotifyingHost (1.0f);
    // The single burst block goes into the delay while the pedal is on.
    const float direct = runBlock (true);
    delay.onOff->setValueNotifyingHost (0.0f);
    float whileOff = 0.0f;
    for (int b = 0; b < 30; ++b)
    {
        const float level = runBlock (false);
        if (b >= 20) // once the amplifier's own tail has died away
            whileOff = std::max (whileOff, level);
    }

    delay.onOff->setValueNotifyingHost (1.0f);
    std::vector<float> afterOn;
    for (int b = 0; b < 12; ++b)
        afterOn.push_back (runBlock (false));

    // The burst's echo arrives 4799 samples of running time after it: in the
    // ninth to tenth block after the pedal is back, not while it was off.
    ASSERT_GT (direct, 0.05f);
    EXPECT_LT (whileOff, direct * 0.01f);
    // Counting only time with the pedal on, the echo is due 4799 − 512 = 4287 samples after the
    // burst block. That falls in afterOn[8] (4096..4607) and spills into afterOn[9], while
    // afterOn[6] (3072..3583) must still be quiet.
    EXPECT_LT (afterOn[6], direct * 0.01f);
    EXPECT_GT (std::max (afterOn[8], afterOn[9]), direct * 0.3f);
}
