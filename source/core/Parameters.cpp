#include "Parameters.h"

#include "pedals/Pedal.h"

namespace
{
juce::ParameterID pid (const juce::String& id) { return juce::ParameterID { id, 1 }; }

// Continuous linear range: no interval, no skew.
juce::AudioParameterFloat* floatParam (const juce::String& id, const juce::String& name,
                                       float minimum, float maximum, float defaultValue)
{
    return new juce::AudioParameterFloat (pid (id), name,
                                          juce::NormalisableRange<float> (minimum, maximum),
                                          defaultValue);
}

juce::AudioParameterInt* intParam (const juce::String& id, const juce::String& name,
                                   int minimum, int maximum, int defaultValue)
{
    return new juce::AudioParameterInt (pid (id), name, minimum, maximum, defaultValue);
}

// A read-only display (the level meters): the host shows it but neither
// records automation for it nor counts its movement as a change to the project.
juce::AudioParameterFloat* meterParam (const juce::String& id, const juce::String& name,
                                       juce::AudioProcessorParameter::Category category)
{
    return new juce::AudioParameterFloat (pid (id), name,
                                          juce::NormalisableRange<float> (0.0f, 100.0f), 0.0f,
                                          juce::AudioParameterFloatAttributes()
                                              .withCategory (category)
                                              .withAutomatable (false));
}

juce::AudioParameterBool* boolParam (const juce::String& id, const juce::String& name, bool defaultValue)
{
    return new juce::AudioParameterBool (pid (id), name, defaultValue);
}

} // namespace

void ParameterSet::create (juce::AudioProcessor& processor, Pedal* pedals)
{
    static constexpr Pedal_type slotTypes[pedalCount] = { CHORUS, REVERB, TREMOLO, DELAY, COMPRESSOR, DRIVE };

    // Hosts list parameters by name, and several names repeat ("On/Off" six
    // times, "1" to "9" twice): groups tell them apart ("Tremolo > On/Off").
    // Each group holds a run of consecutive parameters, so the order (and with
    // it the saved state) is the same as without groups.
    std::unique_ptr<juce::AudioProcessorParameterGroup> group;
    auto beginGroup = [&] (const juce::String& id, const juce::String& name)
    {
        if (group != nullptr)
            processor.addParameterGroup (std::move (group));
        group = std::make_unique<juce::AudioProcessorParameterGroup> (id, name, " | ");
    };
    auto add = [&] (auto* parameter)
    {
        group->addChild (std::unique_ptr<juce::RangedAudioParameter> (parameter));
        return parameter;
    };

    for (int s = 0; s < pedalCount; ++s)
    {
        Pedal& pedal = pedals[s];
        pedal.init (slotTypes[s]);
        beginGroup ("pedal" + juce::String (s + 1), pedal.displayName);

        for (int k = 0; k < pedal.knobCount; ++k)
            pedal.knobs[k] = add (floatParam (pedal.pedalId + juce::String (100 * s + 101 + k),
                                              pedal.knobNames[k], 0.001f, 1.0f, 0.5f));
        pedal.onOff = add (boolParam (pedal.pedalId + juce::String (100 * s + 199), "On/Off", false));
        pedal.isBefore = add (boolParam (pedal.pedalId + juce::String (100 * s + 198), "IS_BEFORE", pedal.defaultIsBefore));
    }

    beginGroup ("pedalOrder", "Pedal order");
    for (int s = 0; s < pedalCount; ++s)
        order[s] = add (intParam (pedals[s].pedalId + "ORDER" + juce::String (s + 1), pedals[s].displayName, 0, 6, s));

    beginGroup ("amplifier", "Amplifier");
    compressor1 = add (floatParam ("compressor1", "Comp Ch.1", 0.01f, 1.0f, 0.5f));
    compressor2 = add (floatParam ("compressor2", "Comp Ch.2", 0.01f, 1.0f, 0.5f));
    preGainDetail1 = add (floatParam ("preGainDetail1", "Drive Ch.1", 0.01f, 1.0f, 0.5f));
    preGainDetail2 = add (floatParam ("preGainDetail2", "Drive Ch.2", 0.01f, 1.0f, 0.5f));
    presence = add (floatParam ("presence", "Presence", 0.0f, 1.0f, 0.5f));

    // The two channels' bands alternate (clean 1, drive 1, clean 2, ...): one
    // sub-group per band keeps that order and names each pair.
    beginGroup ("equaliser", "Equaliser");
    for (int b = 0; b < Nineband::bandCount; ++b)
    {
        const juce::String band (b + 1);
        auto bandGroup = std::make_unique<juce::AudioProcessorParameterGroup> ("band" + band, "Band " + band, " | ");
        bandGroup->addChild (std::unique_ptr<juce::RangedAudioParameter> (cleanEQ[b] = floatParam ("cleanEQ" + band, band, 0.0f, 1.0f, 0.5f)));
        bandGroup->addChild (std::unique_ptr<juce::RangedAudioParameter> (driveEQ[b] = floatParam ("driveEQ" + band, band, 0.0f, 1.0f, 0.5f)));
        group->addChild (std::move (bandGroup));
    }

    beginGroup ("channels", "Channels");
    volume = add (floatParam ("volume", "Main Volume", 0.0f, 1.0f, 0.5f));
    pedalboard = add (boolParam ("pedalboard", "pedalboard", false));
    volumeClean = add (floatParam ("volumeClean", "Volume Clean", 0.01f, 1.0f, 0.5f));
    volumeDrive = add (floatParam ("volumeDrive", "Volume Drive", 0.01f, 1.0f, 0.5f));
    chanelDrive = add (boolParam ("chanelDrive", "Chanel", false));
    compfast1 = add (boolParam ("compfast1", "Release", false));
    compfast2 = add (boolParam ("compfast2", "Release", false));
    boost1 = add (boolParam ("boost1", "Boost", false));
    boost2 = add (boolParam ("boost2", "Boost", false));

    beginGroup ("tuner", "Tuner");
    tuner = add (boolParam ("tuner", "Tuner", false));

    beginGroup ("cabinet", "Cabinet");
    cab = add (intParam ("cab", "Cabinet", 1, 13, 8));

    beginGroup ("meters", "Meters");
    levelIn = add (meterParam ("levelIn", "In", juce::AudioProcessorParameter::inputMeter));
    levelOut = add (meterParam ("levelOut", "Out", juce::AudioProcessorParameter::outputMeter));

    beginGroup ("player", "Rhythm player");
    playerVolume = add (floatParam ("playerVolume", "Volume", 0.0f, 1.0f, 0.0f));
    playerTempo = add (floatParam ("playerTempo", "BPM", 10.0f, 300.0f, 60.0f));
    playerStyle = add (intParam ("playerStyle", "Style", 1, 25, 1));
    play = add (boolParam ("play", "play", false));

    beginGroup ("looper", "Looper");
    record = add (boolParam ("record", "record", false));
    recordBeats = add (intParam ("recordBeats", "recordBeats", 1, 48, 4));

    beginGroup ("gate", "Noise gate");
    noise = add (floatParam ("noise", "Noise Cut", 0.0f, 1.0f, 0.5f));

    // Added later, after every earlier parameter, so older states and hosts'
    // indices keep their meaning; a state without them restores the defaults.
    beginGroup ("hostSync", "Host sync");
    playerSync = add (boolParam ("playerSync", "Follow host", false));

    // Two settings with names of their own: "Standard" runs the shapers at
    // the working rate, "High" at four times it.
    beginGroup ("quality", "Quality");
    quality = add (new juce::AudioParameterBool (
        pid ("quality"), "Quality", false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool high, int) { return juce::String (high ? "High" : "Standard"); })
            .withValueFromStringFunction ([] (const juce::String& text)
                                          {
                                              const auto t = text.trim();
                                              return t.equalsIgnoreCase ("High") || t.equalsIgnoreCase ("on")
                                                  || t.equalsIgnoreCase ("true") || t.getIntValue() != 0;
                                          })));

    processor.addParameterGroup (std::move (group));
}
