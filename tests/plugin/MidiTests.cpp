// MIDI foot control: control changes move parameters from their own sample
// on, program changes choose the factory programs, the shared map learns and
// forgets controllers and is kept in the user's settings folder; anything
// else that arrives changes nothing.

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "core/MidiMap.h"

#include <cstdlib>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

struct Event
{
    int64_t sample; // in the stream
    Bytes bytes;
};

Bytes cc (int controller, int value) { return { 0xb0, (juce::uint8) controller, (juce::uint8) value }; }
Bytes program (int number) { return { 0xc5, (juce::uint8) number }; }

// Each test gets a settings folder of its own: the user's real MIDI map is
// never read or written, and no test sees another's.
class Midi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv ("XDG_CONFIG_HOME");
        previous = old != nullptr ? juce::String (old) : juce::String();
        hadPrevious = old != nullptr;
        folder = juce::File::createTempFile ("gravelmoor-midi");
        folder.createDirectory();
        setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    void TearDown() override
    {
        if (hadPrevious)
            setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
        folder.deleteRecursively();
    }

    juce::File folder;
    juce::String previous;
    bool hadPrevious = false;
};

constexpr double rate = 48000.0;

// Runs `total` samples of the tone in blocks of `block`, each block given the
// events that fall in it (an event at or past a block's end goes with the
// last block at its own offset, as a careless host might send it).
std::vector<float> run (GravelmoorAudioProcessor& p, int block, int total, const std::vector<Event>& events)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, 0, n);
        fillTone (piece, start, rate);
        piece.copyFrom (1, 0, piece, 0, 0, n);
        midi.clear();
        for (const auto& e : events)
        {
            const bool last = start + n >= total;
            if ((e.sample >= start && e.sample < start + n) || (last && e.sample >= start + n))
                midi.addEvent (e.bytes.data(), (int) e.bytes.size(), (int) (e.sample - start));
        }
        p.processBlock (piece, midi);
        out.insert (out.end(), piece.getReadPointer (0), piece.getReadPointer (0) + n);
    }
    return out;
}

// The same stream with the parameter set by the host exactly at `at`.
std::vector<float> runSettingAt (GravelmoorAudioProcessor& p, int total, int64_t at, const std::function<void()>& change)
{
    std::vector<float> out;
    auto piece = [&] (int start, int n)
    {
        juce::AudioBuffer<float> buffer (2, std::max (n, 1));
        fillTone (buffer, start, rate);
        buffer.copyFrom (1, 0, buffer, 0, 0, n);
        juce::MidiBuffer none;
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), 2, 0, n);
        if (n > 0)
            p.processBlock (part, none);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    };
    piece (0, (int) at);
    change();
    piece ((int) at, total - (int) at);
    return out;
}

struct ControlCase
{
    const char* name;
    std::vector<Event> events;
    const char* id;       // the parameter the events move
    float expectedPlain;  // its value afterwards
    int64_t takesEffectAt; // the sample from which it sounds
};

std::vector<ControlCase> controlCases()
{
    return {
        { "pedal_on", { { 700, cc (80, 127) } }, "PEDAL_CHORUS199", 1.0f, 700 },
        { "channel_off", { { 333, cc (87, 10) } }, "chanelDrive", 0.0f, 333 },
        { "volume_knob", { { 1, cc (7, 127) } }, "volume", 1.0f, 1 },
        { "volume_midway", { { 900, cc (7, 0) } }, "volume", 0.0f, 900 },
        // Several events: the last one at a sample decides.
        { "last_wins", { { 500, cc (85, 127) }, { 500, cc (85, 0) }, { 1200, cc (85, 127) } }, "PEDAL_drive699", 1.0f, 1200 },
        // Out of the block: taken at its end.
        { "late_event", { { 50000, cc (80, 127) } }, "PEDAL_CHORUS199", 1.0f, 4096 },
    };
}

TEST_F (Midi, ControlChangesTakeEffectFromTheirSampleForAnyBlockLength)
{
    const int total = 4096;
    for (const auto& c : controlCases())
        for (int block : { 1, 64, 256, 1000, 4096 })
        {
            SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (block));
            auto p = makePrepared (rate, 2, 2, block);
            setPlain (*p, "chanelDrive", 1.0f);
            const auto got = run (*p, block, total, c.events);
            EXPECT_FLOAT_EQ (plainValue (*p, c.id), c.expectedPlain);

            auto reference = makePrepared (rate, 2, 2, block);
            setPlain (*reference, "chanelDrive", 1.0f);
            const auto expected = runSettingAt (*reference, total, c.takesEffectAt, [&] { setPlain (*reference, c.id, c.expectedPlain); });
            ASSERT_EQ (got.size(), expected.size());
            EXPECT_TRUE (bitIdentical (got.data(), expected.data(), (int) got.size()));
        }
}

TEST_F (Midi, ProgramChangesChooseTheFactoryPrograms)
{
    for (int number : { 0, 3, 8 })
    {
        SCOPED_TRACE (number);
        auto p = makePrepared (rate, 2, 2, 512);
        setPlain (*p, "PEDAL_drive699", 1.0f);
        const auto got = run (*p, 512, 4096, { { 1500, program (number) } });
        EXPECT_EQ (p->getCurrentProgram(), number);

        auto reference = makePrepared (rate, 2, 2, 512);
        setPlain (*reference, "PEDAL_drive699", 1.0f);
        const auto expected = runSettingAt (*reference, 4096, 1500, [&] { reference->setCurrentProgram (number); });
        for (int i = 0; i < p->getParameters().size(); ++i)
            if (i != p->params.levelIn->getParameterIndex() && i != p->params.levelOut->getParameterIndex())
            {
                EXPECT_EQ (p->getParameters()[i]->getValue(), reference->getParameters()[i]->getValue()) << i;
            }
        EXPECT_TRUE (bitIdentical (got.data(), expected.data(), (int) got.size()));
    }
    // A program that does not exist changes nothing.
    auto p = makePrepared (rate, 2, 2, 512);
    setPlain (*p, "volume", 0.25f);
    run (*p, 512, 1024, { { 10, program (9) }, { 20, program (127) } });
    EXPECT_FLOAT_EQ (plainValue (*p, "volume"), 0.25f);
    EXPECT_EQ (p->getCurrentProgram(), 0);
}

TEST_F (Midi, AnythingElseChangesNothing)
{
    const std::vector<Event> noise = {
        { 10, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 } }, // system exclusive
        { 20, { 0x50, 0x7f } },                         // running status: data bytes alone
        { 30, { 0xb0, 0x50 } },                         // a control change cut short
        { 40, { 0xb0, 0xd0, 0x7f } },                   // a controller number out of range
        { 50, { 0xb0, 0x50, 0x90 } },                   // a value out of range
        { 60, { 0x90, 0x50, 0x7f } },                   // a note
        { 70, cc (3, 127) },                            // a controller nothing is bound to
        { 80, { 0xc0 } },                               // a program change without its number
        { 90, { 0xf8 } },                               // clock
    };
    auto p = makePrepared (rate, 2, 2, 256);
    auto quiet = makePrepared (rate, 2, 2, 256);
    const auto got = run (*p, 256, 2048, noise);
    const auto expected = run (*quiet, 256, 2048, {});
    EXPECT_TRUE (bitIdentical (got.data(), expected.data(), (int) got.size()));
    for (int i = 0; i < p->getParameters().size(); ++i)
        EXPECT_EQ (p->getParameters()[i]->getValue(), quiet->getParameters()[i]->getValue()) << i;
}

TEST_F (Midi, SwitchesFollowOrToggleAsTheirMappingSays)
{
    auto p = makePrepared (rate, 2, 2, 64);
    auto& map = sharedMidiMap();
    const int tuner = p->params.tuner->getParameterIndex();
    const int boost = p->params.boost1->getParameterIndex();
    map.bind (86, tuner, MidiMap::Mode::follow);
    map.bind (20, boost, MidiMap::Mode::toggle);

    struct Step { Bytes bytes; bool tunerOn, boostOn; };
    const Step steps[] = {
        { cc (86, 64), true, false },   // 64 and up: on
        { cc (86, 63), false, false },  // below: off
        { cc (20, 127), false, true },  // a press toggles
        { cc (20, 0), false, true },    // the release does not
        { cc (20, 100), false, false }, // the next press toggles back
    };
    int64_t at = 0;
    for (const auto& step : steps)
    {
        run (*p, 64, 64, { { 0, step.bytes } });
        EXPECT_EQ (p->params.tuner->get(), step.tunerOn) << "step at " << at;
        EXPECT_EQ (p->params.boost1->get(), step.boostOn) << "step at " << at;
        at += 64;
    }
}

TEST_F (Midi, TheDefaultMapIsTheFootControllerLayout)
{
    auto p = makeProcessor(); // no file yet: the defaults
    const auto& map = sharedMidiMap();
    const std::pair<int, const char*> expected[] = {
        { 80, "PEDAL_CHORUS199" }, { 81, "PEDAL_REVERB299" }, { 82, "PEDAL_TREMOLO399" }, { 83, "PEDAL_Delay499" },
        { 84, "PEDAL_Compressor599" }, { 85, "PEDAL_drive699" }, { 86, "tuner" }, { 87, "chanelDrive" },
        { 88, "play" }, { 89, "record" }, { 7, "volume" },
    };
    int bound = 0;
    for (int c = 0; c < MidiMap::controllerCount; ++c)
        bound += map.binding (c).parameter >= 0 ? 1 : 0;
    EXPECT_EQ (bound, (int) std::size (expected));
    for (const auto& [controller, id] : expected)
        EXPECT_EQ (map.binding (controller).parameter, parameterById (*p, id)->getParameterIndex()) << controller;
    // The pedal switches are those of the six slots, in slot order.
    for (int s = 0; s < GravelmoorAudioProcessor::pedalCount; ++s)
        EXPECT_EQ (map.binding (80 + s).parameter, p->getPedal (s).onOff->getParameterIndex());
}

TEST_F (Midi, LearnBindUseForgetAndEveryNewInstanceKnowsIt)
{
    const int boost = [] { auto p = makeProcessor(); return p->params.boost1->getParameterIndex(); }();
    {
        auto p = makePrepared (rate, 2, 2, 128);
        p->learnMidiController (boost);
        EXPECT_EQ (p->learningParameter(), boost);
        run (*p, 128, 128, { { 5, cc (21, 127) }, { 9, cc (22, 0) } });
        EXPECT_EQ (p->learningParameter(), -1) << "learning ends with the first controller";
        EXPECT_EQ (p->lastLearnedController(), 21);
        EXPECT_TRUE (p->params.boost1->get()) << "the learnt controller moves its control at once";
        EXPECT_EQ (sharedMidiMap().binding (22).parameter, -1);
        p->saveMidiMapIfChanged();
    }
    EXPECT_TRUE (MidiMap::defaultFile().existsAsFile());
    EXPECT_TRUE (MidiMap::defaultFile().isAChildOf (folder)) << "kept in the user's settings folder";

    // Another instance (another host, the Standalone) reads it.
    sharedMidiMap().setDefaults ({});
    {
        auto p = makePrepared (rate, 2, 2, 128);
        EXPECT_EQ (sharedMidiMap().binding (21).parameter, boost);
        run (*p, 128, 128, { { 0, cc (21, 0) } });
        EXPECT_FALSE (p->params.boost1->get());
        run (*p, 128, 128, { { 0, cc (21, 127) } });
        EXPECT_TRUE (p->params.boost1->get());

        p->forgetMidiController (boost);
        run (*p, 128, 128, { { 0, cc (21, 0) } });
        EXPECT_TRUE (p->params.boost1->get()) << "forgotten: the controller moves nothing";
        p->saveMidiMapIfChanged();
    }
    auto p = makeProcessor();
    EXPECT_EQ (sharedMidiMap().binding (21).parameter, -1) << "the forgetting is kept too";
    EXPECT_EQ (sharedMidiMap().binding (80).parameter, p->getPedal (0).onOff->getParameterIndex())
        << "the rest of the map stays";
}

TEST_F (Midi, AnUnreadableMapFileGivesTheDefaultsAndIsLeftAlone)
{
    MidiMap::defaultFile().getParentDirectory().createDirectory();
    MidiMap::defaultFile().replaceWithText ("<MIDIMAP><CC number=");
    auto p = makeProcessor();
    EXPECT_EQ (sharedMidiMap().binding (88).parameter, p->params.play->getParameterIndex());
    EXPECT_EQ (MidiMap::defaultFile().loadFileAsString(), "<MIDIMAP><CC number=");
}
} // namespace
