// Loads the built plug-in binaries through JUCE's plug-in hosting, the way a
// DAW does, to prove the real format wrappers and not just the class.
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
const char* const lv2Uri = "https://gravelmoor.audio/plugins/gravelmoor";

std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format,
                                                 const juce::String& fileOrIdentifier,
                                                 juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    if (found.isEmpty())
    {
        error = "no plug-in found in " + fileOrIdentifier;
        return nullptr;
    }
    return format.createInstanceFromDescription (*found[0], 48000.0, 256, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadVst3 (juce::String& error)
{
    static juce::VST3PluginFormat format;
    return load (format, GRAVELMOOR_VST3_PATH, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::String& error)
{
    static juce::LV2PluginFormat format;
    const juce::File bundle (GRAVELMOOR_LV2_PATH);
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    return load (format, lv2Uri, error);
}

const char* const expectedNames[81] = {
    "Phase Mix", "Speed", "Amplitude", "On/Off", "IS_BEFORE",
    "RoomSize", "Reflection Factor", "Mix", "Early/Late Mix", "On/Off", "IS_BEFORE",
    "Speed", "Amplitude", "On/Off", "IS_BEFORE",
    "Mix", "Delay", "Feedback", "On/Off", "IS_BEFORE",
    "Attack", "Release", "Input", "Ratio", "Gain", "On/Off", "IS_BEFORE",
    "Gain", "Tone", "Mix", "On/Off", "IS_BEFORE",
    "Vibrato/Chorus", "Digital reverb", "Tremolo", "Delay", "Compressor", "Tone Drive",
    "Comp Ch.1", "Comp Ch.2", "Drive Ch.1", "Drive Ch.2", "Presence",
    "1", "1", "2", "2", "3", "3", "4", "4", "5", "5", "6", "6", "7", "7", "8", "8", "9", "9",
    "Main Volume", "pedalboard", "Volume Clean", "Volume Drive", "Chanel", "Release", "Release",
    "Boost", "Boost", "Tuner", "Cabinet", "In", "Out", "Volume", "BPM", "Style", "play", "record",
    "recordBeats", "Noise Cut",
};

class HostedPlugin : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        juce::String error;
        instance = juce::String (GetParam()) == "VST3" ? loadVst3 (error) : loadLv2 (error);
        ASSERT_NE (instance, nullptr) << error;
    }

    void TearDown() override { instance.reset(); }

    // The plug-in's own parameters, without a bypass the format wrapper adds.
    juce::Array<juce::AudioProcessorParameter*> ownParameters() const
    {
        juce::Array<juce::AudioProcessorParameter*> result;
        for (auto* parameter : instance->getParameters())
            if (parameter != instance->getBypassParameter())
                result.add (parameter);
        return result;
    }

    void prepare()
    {
        instance->enableAllBuses();
        instance->setPlayConfigDetails (2, 2, 48000.0, 256);
        instance->prepareToPlay (48000.0, 256);
    }

    // Hosts hand parameter changes to some formats with the next block.
    void runBlock()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P (HostedPlugin, ReportsNameBusesAndNoMidi)
{
    EXPECT_TRUE (instance->getName().startsWith ("Gravelmoor")) << instance->getName();
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    ASSERT_EQ (instance->getBusCount (true), 1);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (instance->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    instance->enableAllBuses();
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);
}

TEST_P (HostedPlugin, ExposesTheParametersInOrderWithTheirNames)
{
    const auto parameters = ownParameters();
    ASSERT_EQ (parameters.size(), 81);

    if (juce::String (GetParam()) == "VST3")
    {
        for (int i = 0; i < 81; ++i)
            EXPECT_EQ (parameters[i]->getName (100), juce::String (expectedNames[i])) << "index " << i;
        return;
    }

    // JUCE's LV2 host lists the plug-in's parameters sorted by their URIs, so
    // compare the names as a multiset there.
    juce::StringArray seen, expected;
    for (int i = 0; i < 81; ++i)
    {
        seen.add (parameters[i]->getName (100));
        expected.add (expectedNames[i]);
    }
    seen.sort (false);
    expected.sort (false);
    EXPECT_EQ (seen, expected);
}

TEST_P (HostedPlugin, StateRoundTripRestoresParameters)
{
    prepare();
    const auto parameters = ownParameters();
    auto indexOf = [&] (const char* name)
    {
        for (int i = 0; i < parameters.size(); ++i)
            if (parameters[i]->getName (100) == name)
                return i;
        return -1;
    };
    const int volumeIndex = indexOf ("Main Volume"), cabIndex = indexOf ("Cabinet"), chanelIndex = indexOf ("Chanel");
    ASSERT_TRUE (volumeIndex >= 0 && cabIndex >= 0 && chanelIndex >= 0);
    parameters[volumeIndex]->setValueNotifyingHost (0.25f);
    parameters[cabIndex]->setValueNotifyingHost (3.0f / 12.0f);
    parameters[chanelIndex]->setValueNotifyingHost (1.0f);
    runBlock();

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    parameters[volumeIndex]->setValueNotifyingHost (0.9f);
    parameters[cabIndex]->setValueNotifyingHost (0.0f);
    parameters[chanelIndex]->setValueNotifyingHost (0.0f);
    runBlock();

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock();

    // The restored plug-in saves exactly what it saved before.
    juce::MemoryBlock savedAgain;
    instance->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);

    // JUCE's LV2 host refreshes its own copies of restored values
    // asynchronously; the VST3 controller reflects them at once.
    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_NEAR (parameters[volumeIndex]->getValue(), 0.25f, 1e-6f);
        EXPECT_NEAR (parameters[cabIndex]->getValue(), 3.0f / 12.0f, 1e-6f);
        EXPECT_NEAR (parameters[chanelIndex]->getValue(), 1.0f, 1e-6f);
    }
}

TEST_P (HostedPlugin, ProcessesAudio)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    float energy = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 256; ++i)
        {
            const float x = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * (float) (block * 256 + i) / 48000.0f);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        instance->processBlock (buffer, midi);
        energy += buffer.getRMSLevel (0, 0, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    EXPECT_GT (energy, 0.0f);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
