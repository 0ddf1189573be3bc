/*
 * Checks the processor's host parameters against a fixed table and against the pedal slots, bool
 * and int snapping, and the host group tree. Table rows are in host index order, so
 * TableMatchesRowByRow compares each parameter with the row at its own index: ID, name, empty
 * label, parameter class, range and default. Inserting a parameter anywhere but at the end shifts
 * every later index and fails that test. The ID test relies on the same order, with the pedal rows
 * first. Each test builds its own fresh processor with makeProcessor, so values set in one test
 * never reach another.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <set>

namespace
{
enum Kind { F, I, B };

// One expected parameter; minimum, maximum and defaultValue are plain values, and the tests derive
// the normalised default from them.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    // For example, cab has a default of 8 in the range 1 to 13, which normalises to (8 − 1) / 12 =
    // 7/12.
    float minimum, maximum, defaultValue;
};

// Every host parameter in host index order.
const Row table[] = {
    { "PEDAL_CHORUS101", "Phase Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS102", "Speed", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS103", "Amplitude", F, 0.001f, 1, 0.5f },
    { "PEDAL_CHORUS199", "On/Off", B, 0, 1, 0 },
    { "PEDAL_CHORUS198", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_REVERB201", "RoomSize", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB202", "Reflection Factor", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB203", "Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB204", "Early/Late Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_REVERB299", "On/Off", B, 0, 1, 0 },
    { "PEDAL_REVERB298", "IS_BEFORE", B, 0, 1, 0 },
    { "PEDAL_TREMOLO301", "Speed", F, 0.001f, 1, 0.5f },
    { "PEDAL_TREMOLO302", "Amplitude", F, 0.001f, 1, 0.5f },
    { "PEDAL_TREMOLO399", "On/Off", B, 0, 1, 0 },
    { "PEDAL_TREMOLO398", "IS_BEFORE", B, 0, 1, 0 },
    { "PEDAL_Delay401", "Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay402", "Delay", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay403", "Feedback", F, 0.001f, 1, 0.5f },
    { "PEDAL_Delay499", "On/Off", B, 0, 1, 0 },
    { "PEDAL_Delay498", "IS_BEFORE", B, 0, 1, 0 },
    { "PEDAL_Compressor501", "Attack", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor502", "Release", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor503", "Input", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor504", "Ratio", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor505", "Gain", F, 0.001f, 1, 0.5f },
    { "PEDAL_Compressor599", "On/Off", B, 0, 1, 0 },
    { "PEDAL_Compressor598", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_drive601", "Gain", F, 0.001f, 1, 0.5f },
    { "PEDAL_drive602", "Tone", F, 0.001f, 1, 0.5f },
    { "PEDAL_drive603", "Mix", F, 0.001f, 1, 0.5f },
    { "PEDAL_drive699", "On/Off", B, 0, 1, 0 },
    { "PEDAL_drive698", "IS_BEFORE", B, 0, 1, 1 },
    { "PEDAL_CHORUSORDER1", "Vibrato/Chorus", I, 0, 6, 0 },
    { "PEDAL_REVERBORDER2", "Digital reverb", I, 0, 6, 1 },
    { "PEDAL_TREMOLOORDER3", "Tremolo", I, 0, 6, 2 },
    { "PEDAL_DelayORDER4", "Delay", I, 0, 6, 3 },
    { "PEDAL_CompressorORDER5", "Compressor", I, 0, 6, 4 },
    { "PEDAL_driveORDER6", "Tone Drive", I, 0, 6, 5 },
    { "compressor1", "Comp Ch.1", F, 0.01f, 1, 0.5f },
    { "compressor2", "Comp Ch.2", F, 0.01f, 1, 0.5f },
    { "preGainDetail1", "Drive Ch.1", F, 0.01f, 1, 0.5f },
    { "preGainDetail2", "Drive Ch.2", F, 0.01f, 1, 0.5f },
    { "presence", "Presence", F, 0, 1, 0.5f },
    { "cleanEQ1", "1", F, 0, 1, 0.5f }, { "driveEQ1", "1", F, 0, 1, 0.5f },
    { "cleanEQ2", "2", F, 0, 1, 0.5f }, { "driveEQ2", "2", F, 0, 1, 0.5f },
    { "cleanEQ3", "3", F, 0, 1, 0.5f }, { "driveEQ3", "3", F, 0, 1, 0.5f },
    { "cleanEQ4", "4", F, 0, 1, 0.5f }, { "driveEQ4", "4", F, 0, 1, 0.5f },
    { "cleanEQ5", "5", F, 0, 1, 0.5f }, { "driveEQ5", "5", F, 0, 1, 0.5f },
    { "cleanEQ6", "6", F, 0, 1, 0.5f }, { "driveEQ6", "6", F, 0, 1, 0.5f },
    { "cleanEQ7", "7", F, 0, 1, 0.5f }, { "driveEQ7", "7", F, 0, 1, 0.5f },
    { "cleanEQ8", "8", F, 0, 1, 0.5f }, { "driveEQ8", "8", F, 0, 1, 0.5f },
    { "cleanEQ9", "9", F, 0, 1, 0.5f }, { "driveEQ9", "9", F, 0, 1, 0.5f },
    { "volume", "Main Volume", F, 0, 1, 0.5f },
    { "pedalboard", "pedalboard", B, 0, 1, 0 },
    { "volumeClean", "Volume Clean", F, 0.01f, 1, 0.5f },
    { "volumeDrive", "Volume Drive", F, 0.01f, 1, 0.5f },
    { "chanelDrive", "Chanel", B, 0, 1, 0 },
    { "compfast1", "Release", B, 0, 1, 0 },
    { "compfast2", "Release", B, 0, 1, 0 },
    { "boost1", "Boost", B, 0, 1, 0 },
    { "boost2", "Boost", B, 0, 1, 0 },
    { "tuner", "Tuner", B, 0, 1, 0 },
    { "cab", "Cabinet", I, 1, 13, 8 },
    { "levelIn", "In", F, 0, 100, 0 },
    { "levelOut", "Out", F, 0, 100, 0 },
    { "playerVolume", "Volume", F, 0, 1, 0 },
    { "playerTempo", "BPM", F, 10, 300, 60 },
    { "playerStyle", "Style", I, 1, 25, 1 },
    { "play", "play", B, 0, 1, 0 },
    { "record", "record", B, 0, 1, 0 },
    { "recordBeats", "recordBeats", I, 1, 48, 4 },
    { "noise", "Noise Cut", F, 0, 1, 0.5f },
    // Appended later, after the original 81.
    { "playerSync", "Follow host", B, 0, 1, 0 },
    { "quality", "Quality", B, 0, 1, 0 },
};
} // namespace

TEST (Parameters, TableMatchesRowByRow)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // Both counts are fixed at 83, so a parameter added to the processor fails here until a row
    // for it is added to the table at its index.
    ASSERT_EQ (parameters.size(), 83);
    ASSERT_EQ (std::size (table), 83u);

    for (int index = 0; index < 83; ++index)
    {
        const Row& row = table[index];
        SCOPED_TRACE (row.id);
        // The host list holds AudioProcessorParameter pointers; a parameter not derived from
        // RangedAudioParameter casts to null, and the ASSERT ends the test before that pointer is
        // used.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->paramID, row.id);
        EXPECT_EQ (ranged->getParameterIndex(), index);
        // Asking for up to 100 characters keeps any name from being shortened before the
        // comparison.
        EXPECT_EQ (ranged->getName (100), row.name);
        EXPECT_EQ (ranged->getLabel(), "");

        const auto& range = ranged->getNormalisableRange();
        switch (row.kind)
        {
            case F:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // Every float parameter must be continuous and linear, so the normalised value
                // maps straight onto the range.
                EXPECT_EQ (range.interval, 0.0f) << "float ranges are continuous";
                EXPECT_EQ (range.skew, 1.0f);
                break;
            case I:
                ASSERT_NE (dynamic_cast<juce::AudioParameterInt*> (ranged), nullptr);
                break;
            case B:
                ASSERT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr);
                break;
        }
        EXPECT_EQ (range.start, row.minimum);
        EXPECT_EQ (range.end, row.maximum);
        // getValue is normalised; converting it back gives the plain value a fresh processor
        // starts at, which must be the row's default.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getValue()), row.defaultValue);
        // getDefaultValue is normalised. For playerTempo, (60 − 10) / (300 − 10) = 50/290.
        EXPECT_FLOAT_EQ (ranged->getDefaultValue(), (row.defaultValue - row.minimum) / (row.maximum - row.minimum));
    }
}

TEST (Parameters, HostDefaultsOfIntegerAndTempoParameters)
{
    auto processor = makeProcessor();
    // These are the same two normalised defaults written out by hand: cab 8 in 1..13 and tempo 60
    // in 10..300.
    EXPECT_FLOAT_EQ (parameterById (*processor, "cab")->getDefaultValue(), 7.0f / 12.0f);
    EXPECT_FLOAT_EQ (parameterById (*processor, "playerTempo")->getDefaultValue(), 50.0f / 290.0f);
}

TEST (Parameters, IdsUniqueAndOnlyPedalParametersContainPedal)
{
    auto processor = makeProcessor();
    std::set<juce::String> ids;
    int index = 0;
    for (auto* parameter : processor->getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        // insert returns false in .second for an ID already seen, and the streamed id names the
        // duplicate.
        EXPECT_TRUE (ids.insert (id).second) << id;
        // The first 38 rows, from PEDAL_CHORUS101 through PEDAL_driveORDER6, are the pedal knobs,
        // switches and placements plus the six order parameters. Each of these IDs contains PEDAL,
        // and no later ID does.
        EXPECT_EQ (id.contains ("PEDAL"), index < 38) << id;
        ++index;
    }
}

TEST (Parameters, PedalSlotsCarryTheirTypesNamesAndPlacements)
{
    // The before column matches the IS_BEFORE defaults in the table: only chorus, compressor and
    // drive start ahead of the amp.
    struct Slot { int type; const char* id; const char* display; int knobs; bool before; };
    const Slot slots[] = {
        { CHORUS, "PEDAL_CHORUS", "Vibrato/Chorus", 3, true },
        { REVERB, "PEDAL_REVERB", "Digital reverb", 4, false },
        { TREMOLO, "PEDAL_TREMOLO", "Tremolo", 2, false },
        { DELAY, "PEDAL_Delay", "Delay", 3, false },
        { COMPRESSOR, "PEDAL_Compressor", "Compressor", 5, true },
        { DRIVE, "PEDAL_drive", "Tone Drive", 3, true },
    };
    auto processor = makeProcessor();
    for (int s = 0; s < 6; ++s)
    {
        SCOPED_TRACE (s);
        Pedal& pedal = processor->getPedal (s);
        EXPECT_EQ (pedal.type, slots[s].type);
        EXPECT_EQ (pedal.pedalId, slots[s].id);
        EXPECT_EQ (pedal.displayName, slots[s].display);
        EXPECT_EQ (pedal.knobCount, slots[s].knobs);
        EXPECT_EQ (pedal.defaultIsBefore, slots[s].before);
        // No IS_BEFORE parameter has been touched, so the live placement must equal the default
        // one.
        EXPECT_EQ (pedal.runsBeforeAmp(), slots[s].before);
        EXPECT_FALSE (pedal.isOn());
        // Each knob parameter's host name must be the matching entry of the slot's own knob name
        // list.
        for (int k = 0; k < pedal.knobCount; ++k)
            EXPECT_EQ (pedal.knobs[k]->getName (100), pedal.knobNames[k]);
        // Order parameter s defaults to s, so a fresh chain runs the slots in order 0 to 5.
        EXPECT_EQ (processor->params.order[s]->get(), s);
    }
}

TEST (Parameters, PedalInitWithUnknownTypeOnlyStoresIt)
{
    // A Pedal built on its own, outside any processor.
    Pedal pedal;
    // For a type number it does not know, init stores the number and leaves the knob count at 0
    // and the ID empty.
    pedal.init (9);
    EXPECT_EQ (pedal.type, 9);
    EXPECT_EQ (pedal.knobCount, 0);
    EXPECT_TRUE (pedal.pedalId.isEmpty());

    // The same Pedal is reused: init with FUZZ, a type that none of the six slots uses, still
    // fills in its ID, display name and knob names.
    pedal.init (FUZZ);
    EXPECT_EQ (pedal.pedalId, "PEDAL_Fuzz");
    EXPECT_EQ (pedal.displayName, "Fuzz Fake");
    EXPECT_EQ (pedal.knobNames[1], "Symetrical");
}

TEST (Parameters, BoolCountsAsOnFromHalfAndIntRoundsToNearest)
{
    auto processor = makeProcessor();
    auto* tunerParam = parameterById (*processor, "tuner");
    // setValue takes a normalised value; the bool reads as on from 0.5 upward, so 0.49 stays off.
    tunerParam->setValue (0.49f);
    EXPECT_FALSE (processor->params.tuner->get());
    tunerParam->setValue (0.5f);
    EXPECT_TRUE (processor->params.tuner->get());

    // The int parameter rounds a plain value to the nearest integer: 3.4 gives 3 and 3.6 gives 4.
    setPlain (*processor, "cab", 3.4f);
    EXPECT_EQ (processor->params.cab->get(), 3);
    setPlain (*processor, "cab", 3.6f);
    EXPECT_EQ (processor->params.cab->get(), 4);
}

TEST (Parameters, GroupsNameEachRunWithoutChangingTheOrder)
{
    // Hosts show a parameter under its groups; the groups hold runs of
    // consecutive parameters, so the flat order is the one of the table.
    auto p = makeProcessor();
    const auto& tree = p->getParameterTree();
    // Flattening the tree recursively must give the same pointers in the same order as the host
    // list, or groups would reorder the parameters.
    const auto flat = tree.getParameters (true);
    ASSERT_EQ (flat.size(), p->getParameters().size());
    for (int i = 0; i < flat.size(); ++i)
        EXPECT_EQ (flat[i], p->getParameters()[i]) << i;

    // Joins the names of the groups that hold the parameter with " > ". As the expected strings
    // show, the outer group comes first.
    auto pathOf = [&] (const juce::String& id)
    {
        juce::StringArray names;
        for (auto* group : tree.getGroupsForParameter (parameterById (*p, id)))
            names.add (group->getName());
        return names.joinIntoString (" > ");
    };
    EXPECT_EQ (pathOf ("PEDAL_TREMOLO399"), "Tremolo");
    EXPECT_EQ (pathOf ("PEDAL_CHORUS199"), "Vibrato/Chorus");
    // The clean and drive bands with the same number share one group.
    EXPECT_EQ (pathOf ("cleanEQ3"), "Equaliser > Band 3");
    EXPECT_EQ (pathOf ("driveEQ3"), "Equaliser > Band 3");
    EXPECT_EQ (pathOf ("levelIn"), "Meters");
    EXPECT_EQ (pathOf ("recordBeats"), "Looper");
    EXPECT_EQ (pathOf ("playerTempo"), "Rhythm player");
}
