// The factory presets as the plug-in's programs: what a host lists and what
// choosing one does.

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "core/FactoryPresets.h"
#include "core/SavedState.h"

#include <ostream>
#include <vector>

namespace
{
const char* const programNames[] = { "Default", "clean-di", "vintage-tube", "modern-growl", "fuzz-drive",
                                     "chorus-bass", "dub-delay", "slap-funk", "doom" };

std::vector<float> valuesOf (juce::AudioProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Three seconds of a plucked bass line through a processor, in 512-sample blocks.
std::vector<float> render (GravelmoorAudioProcessor& p)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start < 3 * 48000; start += 512)
    {
        fillTone (buffer, start, 48000.0);
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

struct Recorder : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};

class Programs : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST (Programs, NineProgramsNamedInTheIndexOrder)
{
    auto p = makeProcessor();
    ASSERT_EQ (p->getNumPrograms(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (p->getProgramName (i), programNames[i]) << i;
    EXPECT_EQ (p->getProgramName (9), "");
    EXPECT_EQ (p->getProgramName (-1), "");
}

// Choosing a program sets exactly the values the preset's file holds (or the
// defaults), through the notifying setter so the host records the change,
// and sounds as the renderer's --preset does: the preset applied as a state.
TEST_P (Programs, ChoosingOneSetsItsValuesAndSoundsAsItsSavedState)
{
    const int program = GetParam();
    auto chosen = makePrepared (48000.0);
    // Start elsewhere, so that every value the program sets is seen to move.
    chosen->setCurrentProgram (program == 8 ? 1 : 8);
    Recorder recorder;
    chosen->addListener (&recorder);
    chosen->setCurrentProgram (program);
    chosen->removeListener (&recorder);
    EXPECT_EQ (chosen->getCurrentProgram(), program);
    EXPECT_EQ (recorder.changed.size(), (size_t) chosen->getParameters().size()) << "every parameter, notified";

    auto restored = makePrepared (48000.0);
    if (program == 0)
    {
        for (auto* parameter : restored->getParameters())
            EXPECT_EQ (chosen->getParameters()[parameter->getParameterIndex()]->getValue(), parameter->getDefaultValue());
    }
    else
    {
        // The preset file as a host's saved state, as the renderer restores it.
        const auto text = FactoryPresets::state (program);
        const auto xml = juce::parseXML (text.toString());
        ASSERT_NE (xml, nullptr);
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        restored->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (valuesOf (*chosen), valuesOf (*restored));
    }

    auto fresh = makePrepared (48000.0);
    fresh->setCurrentProgram (program);
    const auto byProgram = render (*fresh);
    const auto byState = render (*restored);
    ASSERT_EQ (byProgram.size(), byState.size());
    EXPECT_TRUE (bitIdentical (byProgram.data(), byState.data(), (int) byState.size()));
}

INSTANTIATE_TEST_SUITE_P (Factory, Programs, ::testing::Range (0, 9),
                          [] (const ::testing::TestParamInfo<int>& caseInfo)
                          { return juce::String (programNames[caseInfo.param]).replace ("-", "_").toStdString(); });

TEST (Programs, OutOfRangeChangesNothing)
{
    auto p = makePrepared (48000.0);
    p->setCurrentProgram (3);
    const auto before = valuesOf (*p);
    p->setCurrentProgram (9);
    p->setCurrentProgram (-1);
    EXPECT_EQ (p->getCurrentProgram(), 3);
    EXPECT_EQ (valuesOf (*p), before);
}
