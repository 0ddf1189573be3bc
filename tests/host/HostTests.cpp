// Loads the built plug-in binaries through JUCE's plug-in hosting, the way a
// DAW does, to prove the real format wrappers and not just the class.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include "PrivateSettings.h"
#include "ProcessProbe.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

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

// Bundles of this plug-in, other than the build's, in the folders JUCE's LV2
// hosting always searches (an installed copy, say).
juce::Array<juce::File> otherLv2Copies()
{
    juce::Array<juce::File> copies;
    const juce::File build = juce::File (GRAVELMOOR_LV2_PATH).getLinkedTarget();
    for (const auto* folder : { "~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" })
    {
        const juce::File dir (juce::File::getCurrentWorkingDirectory().getChildFile (
            juce::String (folder).replace ("~", juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName())));
        for (const auto& bundle : dir.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
            if (bundle.getLinkedTarget() != build
                && bundle.getChildFile ("manifest.ttl").loadFileAsString().contains (lv2Uri))
                copies.add (bundle);
    }
    return copies;
}

// The folder of this process's private copies of the bundle.
juce::File privateFolderPath()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("gravelmoor-host-tests-" + juce::String (getpid()));
}

// The same, removed at exit once it has been asked for.
juce::File privateFolder()
{
    static const bool removedAtExit = std::atexit ([] { privateFolderPath().deleteRecursively(); }) == 0;
    juce::ignoreUnused (removedAtExit);
    return privateFolderPath();
}

// The build's bundle offered from a private folder as a newer micro version
// (lilv prefers it to any installed copy), its binary linked, its
// descriptions otherwise untouched. With `windowFromACopy`, the window's
// binary is a separate copy of the library (another file, so another copy of
// the code and of the framework in the process), as a host that loads the UI
// binary on its own sees it.
juce::File privateNewerBundle (const juce::String& name, bool windowFromACopy)
{
    const juce::File build (GRAVELMOOR_LV2_PATH);
    const auto copy = privateFolder().getChildFile (name).getChildFile (build.getFileName());
    copy.createDirectory();
    build.getChildFile ("libGravelmoor.so").createSymbolicLink (copy.getChildFile ("libGravelmoor.so"), true);
    if (windowFromACopy)
    {
        copy.getChildFile ("window").createDirectory();
        build.getChildFile ("libGravelmoor.so").copyFileTo (copy.getChildFile ("window/libGravelmoor.so"));
    }
    for (const auto& file : build.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        auto text = file.loadFileAsString().replace ("lv2:microVersion 0 ;", "lv2:microVersion 9999 ;");
        if (windowFromACopy && file.getFileName() == "manifest.ttl")
            text = text.replace ("a ui:X11UI ;\n\tlv2:binary <libGravelmoor.so> ;",
                                 "a ui:X11UI ;\n\tlv2:binary <window/libGravelmoor.so> ;");
        copy.getChildFile (file.getFileName()).replaceWithText (text);
    }
    return copy;
}

// The build's bundle, as the LV2 tests load it. JUCE's LV2 hosting always
// also reads the system's LV2 folders, where lilv keeps the first copy it
// finds of a plug-in: with another copy installed there, the build's bundle
// is offered as a newer micro version, so the code under test is what runs.
// Tests check the mapped binary to be sure.
juce::File lv2BundleToLoad()
{
    static const juce::File bundle = []
    {
        const juce::File build (GRAVELMOOR_LV2_PATH);
        const auto others = otherLv2Copies();
        if (others.isEmpty())
            return build;

        for (const auto& other : others)
            std::cerr << "note: another copy of the plug-in is visible to LV2 hosts at "
                      << other.getFullPathName() << "; the tests load the build's bundle "
                      << build.getFullPathName() << " instead\n";
        return privateNewerBundle ("newer", false);
    }();
    return bundle;
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2WindowCopy (juce::String& error)
{
    static juce::LV2PluginFormat format;
    static const auto bundle = privateNewerBundle ("window-copy", true);
    if (! bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("<window/libGravelmoor.so>"))
    {
        error = "the window copy's manifest was not rewritten";
        return nullptr;
    }
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    return load (format, lv2Uri, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::String& error)
{
    static juce::LV2PluginFormat format;
    const juce::File bundle = lv2BundleToLoad();
    format.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
    return load (format, lv2Uri, error);
}

// The plug-in binaries mapped into this process, by their real paths.
juce::StringArray mappedPluginBinaries()
{
    juce::StringArray binaries;
    for (const auto& path : processprobe::mappedFiles ("Gravelmoor.so"))
        binaries.addIfNotAlreadyThere (juce::File (path).getLinkedTarget().getFullPathName());
    return binaries;
}

using processprobe::threadCount;

const char* const expectedNames[83] = {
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
    "recordBeats", "Noise Cut", "Follow host", "Quality",
};

const double hostRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

// A held bass note at 55 Hz with its third harmonic, loud enough to drive the amplifier.
void fillBass (juce::AudioBuffer<float>& buffer, int numSamples, double rate, int64_t& position)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = (double) (position + i) / rate;
        const float x = (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t)
                                 + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 165.0 * t));
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, x);
    }
    position += numSamples;
}

// Counts output samples that are NaN or infinite.
int countNonFinite (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            count += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
    return count;
}

// Counts output samples too small to be normal floats: hosts that pass them on
// pay for them in every plug-in after this one.
int countSubnormal (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int count = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < numSamples; ++i)
            count += std::fpclassify (buffer.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
    return count;
}

double sumOfSquares (const juce::AudioBuffer<float>& buffer, int channel, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return sum;
}

// Lets the message thread deliver what the format wrappers and the editor post.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

namespace juce
{
// JUCE's own step of the Linux message loop: runs whatever is pending and
// returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Runs the message loop until nothing is pending. A host's window that embeds
// the plug-in's answers the plug-in window's resize with a message posted to
// itself (JUCE's XEmbedComponent), which must be delivered before the host
// deletes it: closing a window, a host runs this first, then deletes at once.
void pumpUntilIdle()
{
    for (int guard = 0; guard < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++guard)
    {
    }
}

// A host's audio thread: processes bass blocks until stopped, roughly in real
// time so the message thread keeps its share of the two cores.
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& processor, int channels, int blockSize, double rate)
        : thread ([this, &processor, channels, blockSize, rate]
          {
              juce::AudioBuffer<float> buffer (channels, blockSize);
              juce::MidiBuffer midi;
              int64_t position = 0;
              while (! stopping.load())
              {
                  fillBass (buffer, blockSize, rate, position);
                  processor.processBlock (buffer, midi);
                  nonFinite += countNonFinite (buffer, blockSize);
                  ++blocks;
                  std::this_thread::sleep_for (std::chrono::milliseconds (1));
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks { 0 }, nonFinite { 0 };

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

juce::Array<juce::AudioProcessorParameter*> ownParametersOf (juce::AudioPluginInstance& plugin)
{
    juce::Array<juce::AudioProcessorParameter*> result;
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter() && ! parameter->isMetaParameter() && parameter->getName (100) != "Program"
            && ! parameter->getName (100).startsWith ("MIDI CC "))
            result.add (parameter);
    return result;
}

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

    // The plug-in's own parameters, without what the format wrapper adds: a
    // bypass, the VST3 program list's parameter, which is how a VST3 host
    // switches programs, and the VST3's stand-ins for MIDI controllers ("MIDI
    // CC channel|number", not automatable), through which VST3 hosts deliver
    // controllers.
    juce::Array<juce::AudioProcessorParameter*> ownParameters() const { return ownParametersOf (*instance); }

    void prepare()
    {
        instance->enableAllBuses();
        instance->setPlayConfigDetails (2, 2, 48000.0, 256);
        instance->prepareToPlay (48000.0, 256);
    }

    bool isLv2() const { return juce::String (GetParam()) == "LV2"; }

    std::unique_ptr<juce::AudioPluginInstance> loadAnother()
    {
        juce::String error;
        auto other = isLv2() ? loadLv2 (error) : loadVst3 (error);
        EXPECT_NE (other, nullptr) << error;
        return other;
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

TEST_P (HostedPlugin, ReportsNameBusesAndMidiInputOnly)
{
    EXPECT_TRUE (instance->getName().startsWith ("Gravelmoor")) << instance->getName();
    EXPECT_TRUE (instance->acceptsMidi());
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
    ASSERT_EQ (parameters.size(), 83);

    if (juce::String (GetParam()) == "VST3")
    {
        for (int i = 0; i < 83; ++i)
            EXPECT_EQ (parameters[i]->getName (100), juce::String (expectedNames[i])) << "index " << i;
        return;
    }

    // JUCE's LV2 host lists the plug-in's parameters sorted by their URIs, so
    // compare the names as a multiset there.
    juce::StringArray seen, expected;
    for (int i = 0; i < 83; ++i)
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

// A host opens and closes the window while the audio keeps running; the
// editor (the plug-in's own or JUCE's generic one) must come and go cleanly.
TEST_P (HostedPlugin, EditorOpensAndClosesTenTimesWhileAudioRuns)
{
    prepare();
    ASSERT_TRUE (instance->hasEditor());
    AudioThread audio (*instance, 2, 256, 48000.0);

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << "round " << round;
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (150);
        EXPECT_EQ (instance->getActiveEditor(), editor.get());

        // Close as a host does: hide the window, let the embedded plug-in
        // window's last size and focus messages arrive, then delete it.
        // (JUCE's embedding component answers a resize of the plug-in's
        // window with a message that must not outlive it.)
        editor->setVisible (false);
        pumpMessages (50);
        pumpUntilIdle();
        editor.reset();
        pumpMessages (10);
        EXPECT_EQ (instance->getActiveEditor(), nullptr);
    }

    audio.stop();
    EXPECT_GT (audio.blocks.load(), 10);
    EXPECT_EQ (audio.nonFinite.load(), 0);
}

// What one instance saves, another restores to the byte, and saves again
// unchanged: a project reopened in a new session sounds the same.
TEST_P (HostedPlugin, StateRestoresByteExactIntoAnotherInstance)
{
    prepare();
    juce::Random random (16);
    for (auto* parameter : ownParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    runBlock();
    pumpMessages (20);

    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), 0u);

    auto other = loadAnother();
    ASSERT_NE (other, nullptr);
    other->enableAllBuses();
    other->setPlayConfigDetails (2, 2, 48000.0, 256);
    other->prepareToPlay (48000.0, 256);
    other->setStateInformation (saved.getData(), (int) saved.getSize());
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        other->processBlock (buffer, midi);
    }
    pumpMessages (20);

    juce::MemoryBlock restored;
    other->getStateInformation (restored);
    EXPECT_EQ (restored.getSize(), saved.getSize());
    EXPECT_TRUE (restored == saved) << "the restored instance saves different bytes";
}

// Automation arrives on a host thread of its own while the audio thread
// processes: every parameter, many times over, never a non-finite sample.
TEST_P (HostedPlugin, EveryParameterSetFromAnotherThreadWhileAudioRuns)
{
    prepare();
    const auto parameters = ownParameters();
    ASSERT_EQ (parameters.size(), 83);

    AudioThread audio (*instance, 2, 256, 48000.0);
    std::atomic<bool> automationDone { false };
    std::thread automation ([&]
    {
        juce::Random random (1229);
        for (int round = 0; round < 12; ++round)
        {
            for (auto* parameter : parameters)
            {
                parameter->beginChangeGesture();
                parameter->setValue (random.nextFloat());
                parameter->endChangeGesture();
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // Automation ends with every parameter back at its default.
        for (auto* parameter : parameters)
            parameter->setValue (parameter->getDefaultValue());
        automationDone = true;
    });

    while (! automationDone.load())
        pumpMessages (5);
    automation.join();
    pumpMessages (50);
    audio.stop();

    EXPECT_GT (audio.blocks.load(), 5);
    EXPECT_EQ (audio.nonFinite.load(), 0);

    // Back at the defaults the plug-in still sounds.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int64_t position = 0;
    double energy = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        fillBass (buffer, 256, 48000.0, position);
        instance->processBlock (buffer, midi);
        ASSERT_EQ (countNonFinite (buffer, 256), 0);
        energy += sumOfSquares (buffer, 0, 256);
    }
    EXPECT_GT (energy, 0.0);
}

// Prepare, process and release at every host rate and at block sizes from 1
// to 8192, with each run of blocks cut into random lengths. The LV2 also gets
// blocks longer than it was prepared for, as a host without bounded block
// lengths sends them; VST3 forbids that (JUCE's VST3 client copies into
// buffers sized at prepare), so the VST3 is not sent any.
TEST_P (HostedPlugin, PrepareProcessReleaseAtEveryRateAndBlockLength)
{
    const int maxBlocks[] = { 1, 32, 441, 4096, 8192 };
    juce::Random random (44100);
    instance->enableAllBuses();

    for (const double rate : hostRates)
    {
        for (const int maxBlock : maxBlocks)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks up to " + juce::String (maxBlock));
            instance->setPlayConfigDetails (2, 2, rate, maxBlock);
            instance->prepareToPlay (rate, maxBlock);

            const int longBlock = 2 * maxBlock + 3;
            juce::AudioBuffer<float> buffer (2, isLv2() ? longBlock : maxBlock);
            juce::MidiBuffer midi;
            int64_t position = 0;
            double energy = 0.0;

            const int blocks = juce::jlimit (8, 64, 16384 / maxBlock);
            for (int block = 0; block < blocks; ++block)
            {
                const int n = 1 + random.nextInt (maxBlock);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
                fillBass (view, n, rate, position);
                instance->processBlock (view, midi);
                ASSERT_EQ (countNonFinite (view, n), 0) << "block " << block << " of " << n;
                energy += sumOfSquares (view, 0, n);
            }
            if (isLv2())
            {
                for (int block = 0; block < 3; ++block)
                {
                    fillBass (buffer, longBlock, rate, position);
                    instance->processBlock (buffer, midi);
                    ASSERT_EQ (countNonFinite (buffer, longBlock), 0) << "long block " << block;
                    energy += sumOfSquares (buffer, 0, longBlock);
                }
            }
            EXPECT_GT (energy, 0.0);
            instance->releaseResources();
        }
    }
}

namespace
{
struct BadInput
{
    const char* name;
    float value;
};

const BadInput badInputs[] = {
    { "NaN", std::numeric_limits<float>::quiet_NaN() },
    { "+infinity", std::numeric_limits<float>::infinity() },
    { "-infinity", -std::numeric_limits<float>::infinity() },
    { "largest float", std::numeric_limits<float>::max() },
    { "denormal", 1.0e-40f },
    { "smallest denormal", std::numeric_limits<float>::denorm_min() },
    { "negative denormal", -1.0e-39f },
};
} // namespace

// Whatever a broken upstream plug-in or a bad file feeds in, the output stays
// finite and free of denormals, and the plug-in sounds again once the input
// is audio again.
TEST_P (HostedPlugin, NonFiniteAndDenormalInputKeepTheOutputFinite)
{
    prepare();
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int64_t position = 0;

    for (const auto& bad : badInputs)
    {
        SCOPED_TRACE (bad.name);
        // Scattered bad samples within music, then whole blocks of them.
        for (int block = 0; block < 4; ++block)
        {
            fillBass (buffer, 256, 48000.0, position);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = block % 3; i < 256; i += (block < 2 ? 37 : 1))
                    buffer.setSample (ch, i, bad.value);
            instance->processBlock (buffer, midi);
            ASSERT_EQ (countNonFinite (buffer, 256), 0) << "block " << block;
            EXPECT_EQ (countSubnormal (buffer, 256), 0) << "block " << block;
        }

        double energy = 0.0;
        for (int block = 0; block < 40; ++block)
        {
            fillBass (buffer, 256, 48000.0, position);
            instance->processBlock (buffer, midi);
            ASSERT_EQ (countNonFinite (buffer, 256), 0) << "clean block " << block;
            if (block >= 20)
                energy += sumOfSquares (buffer, 0, 256);
        }
        EXPECT_GT (energy, 1e-6) << "silent after the bad input";
    }
}

namespace
{
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet in, out;
    bool supported;
};

const LayoutCase layoutCases[] = {
    { "mono to mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
    { "mono to stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
    { "stereo to stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
    { "stereo to mono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false },
    { "mono to 5.1", juce::AudioChannelSet::mono(), juce::AudioChannelSet::create5point1(), false },
    { "stereo to quadraphonic", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::quadraphonic(), false },
    { "7.1 to 7.1", juce::AudioChannelSet::create7point1(), juce::AudioChannelSet::create7point1(), false },
};
} // namespace

// The three layouts a bass track can have are taken and processed on every
// output channel; every other layout is refused, so no host ever gets an
// output channel the plug-in would leave dry. An LV2's ports are fixed in its
// bundle (stereo in, stereo out), so there only stereo to stereo can be taken.
// (Switching a bus off is not a layout here: a VST3 host may deactivate any
// bus, and JUCE's client then feeds the plug-in silence, never dry audio.)
TEST_P (HostedPlugin, TakesTheThreeBassLayoutsAndRefusesTheRest)
{
    for (const auto& layoutCase : layoutCases)
    {
        SCOPED_TRACE (layoutCase.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.in);
        layout.outputBuses.add (layoutCase.out);

        const bool expected = layoutCase.supported
                              && (! isLv2() || (layoutCase.in == juce::AudioChannelSet::stereo()
                                                && layoutCase.out == juce::AudioChannelSet::stereo()));
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), expected);
        if (! expected)
            continue;

        ASSERT_TRUE (instance->setBusesLayout (layout));
        const int ins = layoutCase.in.size(), outs = layoutCase.out.size();
        ASSERT_EQ (instance->getTotalNumInputChannels(), ins);
        ASSERT_EQ (instance->getTotalNumOutputChannels(), outs);
        instance->prepareToPlay (48000.0, 256);

        juce::AudioBuffer<float> buffer (juce::jmax (ins, outs), 256);
        juce::MidiBuffer midi;
        int64_t position = 0;
        std::vector<double> energy ((size_t) outs, 0.0);
        double dryDifference = 0.0;
        for (int block = 0; block < 20; ++block)
        {
            fillBass (buffer, 256, 48000.0, position);
            juce::AudioBuffer<float> dry (buffer);
            instance->processBlock (buffer, midi);
            ASSERT_EQ (countNonFinite (buffer, 256), 0);
            for (int ch = 0; ch < outs; ++ch)
                energy[(size_t) ch] += sumOfSquares (buffer, ch, 256);
            for (int i = 0; i < 256; ++i)
                dryDifference += std::abs (buffer.getSample (outs - 1, i) - dry.getSample (outs - 1, i));
        }
        for (int ch = 0; ch < outs; ++ch)
            EXPECT_GT (energy[(size_t) ch], 0.0) << "output channel " << ch;
        EXPECT_GT (dryDifference, 1.0) << "last output channel carries the dry input";
        instance->releaseResources();
    }
}

// A host restores a project into a running instance and reads every value
// back at once, as its generic controls and a validator do: each reads what
// was restored (an LV2 host learns the values from the plug-in's reports
// with the next block, which the running audio gives it).
TEST_P (HostedPlugin, ARestoreIntoARunningInstanceReadsBackEveryValue)
{
    prepare();
    const auto parameters = ownParameters();
    juce::Random random (1917);
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (random.nextFloat());
    runBlock();
    pumpMessages (20);
    std::vector<float> expected;
    for (auto* parameter : parameters)
        expected.push_back (parameter->getValue());
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);

    auto other = loadAnother();
    ASSERT_NE (other, nullptr);
    other->enableAllBuses();
    other->setPlayConfigDetails (2, 2, 48000.0, 256);
    other->prepareToPlay (48000.0, 256);
    AudioThread audio (*other, 2, 256, 48000.0);
    pumpMessages (20);
    other->setStateInformation (saved.getData(), (int) saved.getSize());

    const auto otherParameters = ownParametersOf (*other);
    ASSERT_EQ (otherParameters.size(), parameters.size());
    // The meters and the `play` write-back follow the audio, not the state.
    // A value restored on a whole-number parameter reads back as its step.
    const auto mismatches = [&]
    {
        juce::StringArray wrong;
        for (int i = 0; i < parameters.size(); ++i)
        {
            auto* p = otherParameters[i];
            const auto name = p->getName (100);
            if (name == "In" || name == "Out" || name == "play")
                continue;
            const float value = p->getValue(), restored = expected[(size_t) i];
            // (The VST3 host does not say which parameters are discrete: a
            // value counts as read back when it shows the same and lies
            // within a step of what was restored.)
            const bool same = value == restored
                              || (p->getText (value, 100) == p->getText (restored, 100) && std::abs (value - restored) < 0.05f);
            if (! same)
                wrong.add (name + " " + juce::String (value) + " (restored " + juce::String (restored) + ")");
        }
        return wrong;
    };
    // A few blocks of a running host at most; generous on a loaded machine.
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while (! mismatches().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (5);
    audio.stop();
    EXPECT_TRUE (mismatches().isEmpty()) << mismatches().joinIntoString (", ").toStdString();
}

// What runs is the build's binary, not a copy installed elsewhere.
TEST_P (HostedPlugin, RunsTheBinaryOfThisBuild)
{
    const juce::File built = isLv2() ? juce::File (GRAVELMOOR_LV2_PATH).getChildFile ("libGravelmoor.so")
                                     : juce::File (GRAVELMOOR_VST3_PATH).getChildFile ("Contents/x86_64-linux/Gravelmoor.so");
    const auto mapped = mappedPluginBinaries();
    const auto suffix = isLv2() ? juce::String ("/libGravelmoor.so") : juce::String (".vst3/Contents/x86_64-linux/Gravelmoor.so");
    juce::StringArray ofThisFormat;
    for (const auto& path : mapped)
        if (path.endsWith (suffix))
            ofThisFormat.add (path);
    ASSERT_FALSE (ofThisFormat.isEmpty()) << mapped.joinIntoString (", ").toStdString();
    for (const auto& path : ofThisFormat)
        EXPECT_EQ (path, built.getLinkedTarget().getFullPathName()) << "another copy of the plug-in runs";
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));

//==============================================================================
// The factory presets as a host lists and applies them.
namespace
{
const char* const programNames[] = { "Default", "clean-di", "vintage-tube", "modern-growl", "fuzz-drive",
                                     "chorus-bass", "dub-delay", "slap-funk", "doom" };

// Two seconds of a bass line, mono, 48 kHz.
juce::AudioBuffer<float> bassInput()
{
    juce::AudioBuffer<float> input (1, 2 * 48000);
    int64_t position = 0;
    fillBass (input, input.getNumSamples(), 48000.0, position);
    for (int i = 0; i < input.getNumSamples(); ++i)
        input.setSample (0, i, input.getSample (0, i) * (float) std::exp (-1.5 * (i % 24000) / 48000.0));
    return input;
}

// The renderer's output of `input` through a preset (or the defaults).
juce::AudioBuffer<float> renderedByTheRenderer (const juce::AudioBuffer<float>& input, const juce::String& preset)
{
    const auto folder = juce::File::createTempFile ("gravelmoor-programs");
    folder.createDirectory();
    const auto in = folder.getChildFile ("in.wav"), out = folder.getChildFile ("out.wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (in), 48000.0, 1, 32, {}, 0));
        writer->writeFromAudioSampleBuffer (input, 0, input.getNumSamples());
    }
    juce::StringArray command { GRAVELMOOR_RENDER_EXE, in.getFullPathName(), out.getFullPathName(), "--tail", "0" };
    if (preset != "Default")
        command.addArray ({ "--preset", preset });
    juce::ChildProcess child;
    juce::AudioBuffer<float> result;
    if (child.start (command) && child.waitForProcessToFinish (60000) && child.getExitCode() == 0)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out), true));
        if (reader != nullptr)
        {
            result.setSize (1, (int) reader->lengthInSamples);
            reader->read (&result, 0, (int) reader->lengthInSamples, 0, true, false);
        }
    }
    folder.deleteRecursively();
    return result;
}

class HostedPrograms : public ::testing::TestWithParam<std::tuple<const char*, int>>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

// Each format lists the nine programs by name, and choosing one sounds
// exactly as the renderer's --preset of the same name.
TEST_P (HostedPrograms, ChoosingAProgramSoundsAsTheRenderersPreset)
{
    const bool lv2 = juce::String (std::get<0> (GetParam())) == "LV2";
    const int program = std::get<1> (GetParam());
    juce::String error;
    auto instance = lv2 ? loadLv2 (error) : loadVst3 (error);
    ASSERT_NE (instance, nullptr) << error;
    ASSERT_EQ (instance->getNumPrograms(), 9);
    // A VST3 host lists the programs in the plug-in's order; an LV2 host
    // lists presets in an order of its own, so there they are found by name.
    int index = -1;
    for (int i = 0; i < instance->getNumPrograms(); ++i)
        if (instance->getProgramName (i) == programNames[program])
            index = i;
    ASSERT_GE (index, 0) << programNames[program] << " not listed";
    if (! lv2)
    {
        EXPECT_EQ (index, program);
    }

    instance->enableAllBuses();
    instance->setPlayConfigDetails (2, 2, 48000.0, 256);
    instance->prepareToPlay (48000.0, 256);
    instance->setCurrentProgram (index);
    pumpMessages (10);

    const auto input = bassInput();
    juce::AudioBuffer<float> output (1, input.getNumSamples());
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        const int n = std::min (256, input.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
        view.copyFrom (0, 0, input, 0, start, n);
        view.copyFrom (1, 0, input, 0, start, n);
        instance->processBlock (view, midi);
        output.copyFrom (0, start, view, 0, 0, n);
    }

    const auto reference = renderedByTheRenderer (input, programNames[program]);
    ASSERT_GE (reference.getNumSamples(), input.getNumSamples()) << "the renderer failed";
    int firstDifference = -1;
    for (int i = 0; i < input.getNumSamples() && firstDifference < 0; ++i)
        if (output.getSample (0, i) != reference.getSample (0, i))
            firstDifference = i;
    EXPECT_EQ (firstDifference, -1) << "differs from the renderer's --preset " << programNames[program];
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedPrograms,
                          ::testing::Combine (::testing::Values ("VST3", "LV2"), ::testing::Range (0, 9)),
                          [] (const ::testing::TestParamInfo<std::tuple<const char*, int>>& caseInfo)
                          {
                              return std::string (std::get<0> (caseInfo.param)) + "_"
                                   + juce::String (programNames[std::get<1> (caseInfo.param)]).replace ("-", "_").toStdString();
                          });

namespace
{
juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}

using Loader = std::unique_ptr<juce::AudioPluginInstance> (*) (juce::String&);

struct LifetimeCase
{
    const char* name;
    Loader load;
    bool unloadsItsLibrary;
};

const LifetimeCase lifetimeCases[] = {
    { "VST3", loadVst3, false },
    { "LV2", loadLv2, true },
    { "LV2WindowFromACopy", loadLv2WindowCopy, true },
};

void PrintTo (const LifetimeCase& c, std::ostream* os) { *os << c.name; }

// Loads the plug-in, plays it with the looper recording, opens and closes its
// window while the audio runs, and unloads it.
void loadPlayShowUnload (Loader loader)
{
    juce::String error;
    auto instance = loader (error);
    ASSERT_NE (instance, nullptr) << error;
    instance->enableAllBuses();
    instance->setPlayConfigDetails (2, 2, 48000.0, 256);
    instance->prepareToPlay (48000.0, 256);
    auto* record = parameterNamed (*instance, "record");
    ASSERT_NE (record, nullptr);
    {
        AudioThread audio (*instance, 2, 256, 48000.0);
        record->setValueNotifyingHost (1.0f);
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (100);
        record->setValueNotifyingHost (0.0f);
        editor->setVisible (false);
        pumpMessages (30);
        pumpUntilIdle();
        editor.reset();
        pumpMessages (10);
        audio.stop();
        EXPECT_EQ (audio.nonFinite.load(), 0);
    }
    instance->releaseResources();
    instance.reset();
    pumpMessages (10);
}

class HostedLifetime : public ::testing::TestWithParam<LifetimeCase>
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};
} // namespace

// A host loads, plays, shows and unloads the plug-in again and again (a
// project closed and reopened, a plug-in removed after its window was open):
// each time, every thread the plug-in or its copy of the framework started
// is gone with it. (An LV2 library is unloaded with its last instance; JUCE
// keeps a VST3 module loaded, so there the threads alone are counted.)
TEST_P (HostedLifetime, LoadPlayShowUnloadTwentyTimesLeavesNoThreadBehind)
{
    const auto& c = GetParam();
    // The first round starts what this host keeps for good (its own timer
    // and message threads, its caches).
    loadPlayShowUnload (c.load);
    const int threadsBefore = threadCount();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        loadPlayShowUnload (c.load);
        if (c.unloadsItsLibrary)
        {
            ASSERT_TRUE (mappedPluginBinaries().joinIntoString (" ").indexOf ("libGravelmoor.so") < 0)
                << "the LV2 library stayed loaded";
        }
        ASSERT_EQ (threadCount(), threadsBefore) << "a thread of the plug-in outlived it";
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedLifetime, ::testing::ValuesIn (lifetimeCases),
                          [] (const ::testing::TestParamInfo<LifetimeCase>& caseInfo) { return std::string (caseInfo.param.name); });

int main (int argc, char** argv)
{
    // JUCE prepares X for use from several threads, and keeps X errors from
    // ending the process, only in an application: a host is one. (The hosted
    // plug-ins draw from threads of their own.)
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

namespace
{
// A host's transport, driven by the test: what the plug-in's play head
// reports at the start of each block.
struct DrivenPlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    bool playing = false;
    double ppq = 0.0;
    int64_t samples = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
        info.setBarCount ((int64_t) std::floor (ppq / 4.0));
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / 48000.0);
        return info;
    }

    void advance (int numSamples)
    {
        samples += numSamples;
        if (playing)
            ppq += numSamples / 48000.0 * bpm / 60.0;
    }
};

// The first sample of a block louder than the silence a stopped player leaves.
int firstSound (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > 1.0e-4f)
            return i;
    return -1;
}
} // namespace

// "Follow host" on: the drums start and stop with the host's transport, in
// its tempo, from the bar position it reports, through each format's own
// way of passing the play head.
TEST_P (HostedPlugin, MidiControlChangesAndProgramChangesArriveSampleAccurately)
{
    prepare();
    auto* volume = parameterNamed (*instance, "Main Volume");
    ASSERT_NE (volume, nullptr);
    const float defaultVolume = volume->getValue();
    ASSERT_GT (defaultVolume, 0.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    int64_t position = 0;
    auto block = [&] (const std::vector<std::pair<int, std::vector<juce::uint8>>>& events)
    {
        midi.clear();
        for (const auto& [at, bytes] : events)
            midi.addEvent (bytes.data(), (int) bytes.size(), at);
        fillBass (buffer, 256, 48000.0, position);
        std::thread audio ([&] { instance->processBlock (buffer, midi); });
        audio.join();
    };
    // What the host shows follows within a few blocks of a host keeping time.
    auto hostSees = [&] (auto condition)
    {
        for (int b = 0; b < 500 && ! condition(); ++b)
        {
            block ({});
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return condition();
    };
    for (int b = 0; b < 40; ++b)
        block ({});

    // JUCE's VST3 hosting hands controllers to a VST3 as parameter changes
    // at the start of the block (the event's offset is lost on its side);
    // the LV2 gets each event at its own sample.
    const bool exact = isLv2();

    // The default map: controller 7 is the main volume. At 0 the output is
    // silent from the event's own sample on.
    block ({ { 100, { 0xb3, 7, 0 } } });
    for (int i = 0; i < 100 && exact; ++i)
        ASSERT_NE (buffer.getSample (0, i), 0.0f) << "sample " << i << " comes before the change";
    for (int i = 100; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "sample " << i;
    EXPECT_TRUE (hostSees ([&] { return volume->getValue() == 0.0f; })) << "the host sees the new value";

    // Program 0 is the defaults: the volume comes back from sample 40 on.
    block ({ { 40, { 0xc0, 0 } } });
    for (int i = 0; i < 40 && exact; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << "sample " << i;
    for (int i = 40; i < 256; ++i)
        ASSERT_NE (buffer.getSample (0, i), 0.0f) << "sample " << i;
    EXPECT_TRUE (hostSees ([&] { return volume->getValue() == defaultVolume; }));
}

TEST_P (HostedPlugin, TheDrumsFollowTheHostsTransport)
{
    prepare();
    DrivenPlayHead head;
    instance->setPlayHead (&head);
    auto* sync = parameterNamed (*instance, "Follow host");
    auto* drums = parameterNamed (*instance, "Volume");
    auto* play = parameterNamed (*instance, "play");
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (drums, nullptr);
    ASSERT_NE (play, nullptr);
    sync->setValueNotifyingHost (1.0f);
    drums->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // Blocks run on a thread of their own, as a host's audio thread: a VST3
    // plug-in tells its controller of its own writes by the audio-thread route.
    auto block = [&] {
        std::thread audio ([&] {
            buffer.clear();
            instance->processBlock (buffer, midi);
        });
        audio.join();
        head.advance (256);
    };

    // Stopped: nothing sounds, the player stays off.
    for (int b = 0; b < 40; ++b)
    {
        block();
        ASSERT_EQ (firstSound (buffer), -1) << "block " << b;
    }
    EXPECT_LT (play->getValue(), 0.5f);

    // The host starts half a beat before bar 3 at 120 BPM: the groove's first
    // hit comes on the bar start, 12,000 samples later.
    head.playing = true;
    head.ppq = 8.0 - 0.5;
    int64_t firstHit = -1, at = 0;
    for (int b = 0; b < 60 && firstHit < 0; ++b, at += 256)
    {
        block();
        if (const int i = firstSound (buffer); i >= 0)
            firstHit = at + i;
    }
    // No hit of the groove falls in the bar's last half beat: the first
    // sound is the kick on the bar start (whose first sample is quiet).
    EXPECT_GE (firstHit, 12000);
    EXPECT_LE (firstHit, 12000 + 8);
    // The host's view of "play" follows: the plug-in's message thread
    // delivers what its audio thread set, and (LV2) the next block reports
    // it, so a host keeping time sees it within a few blocks.
    auto hostSeesPlay = [&] (bool on)
    {
        for (int b = 0; b < 500; ++b)
        {
            if ((play->getValue() >= 0.5f) == on)
                return true;
            block();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return false;
    };
    EXPECT_TRUE (hostSeesPlay (true)) << "play follows the transport";

    // Stopped again: silence from the next block on, and play goes off.
    head.playing = false;
    block();
    for (int b = 0; b < 20; ++b)
    {
        block();
        ASSERT_EQ (firstSound (buffer), -1) << "block " << b;
    }
    EXPECT_TRUE (hostSeesPlay (false)) << "play follows the transport";
    instance->setPlayHead (nullptr);
}
