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

    for (int s = 0; s < pedalCount; ++s)
    {
        Pedal& pedal = pedals[s];
        pedal.init (slotTypes[s]);

        for (int k = 0; k < pedal.knobCount; ++k)
        {
            pedal.knobs[k] = floatParam (pedal.pedalId + juce::String (100 * s + 101 + k),
                                         pedal.knobNames[k], 0.001f, 1.0f, 0.5f);
            processor.addParameter (pedal.knobs[k]);
        }
        pedal.onOff = boolParam (pedal.pedalId + juce::String (100 * s + 199), "On/Off", false);
        processor.addParameter (pedal.onOff);
        pedal.isBefore = boolParam (pedal.pedalId + juce::String (100 * s + 198), "IS_BEFORE", pedal.defaultIsBefore);
        processor.addParameter (pedal.isBefore);
    }

    for (int s = 0; s < pedalCount; ++s)
    {
        order[s] = intParam (pedals[s].pedalId + "ORDER" + juce::String (s + 1), pedals[s].displayName, 0, 6, s);
        processor.addParameter (order[s]);
    }

    processor.addParameter (compressor1 = floatParam ("compressor1", "Comp Ch.1", 0.01f, 1.0f, 0.5f));
    processor.addParameter (compressor2 = floatParam ("compressor2", "Comp Ch.2", 0.01f, 1.0f, 0.5f));
    processor.addParameter (preGainDetail1 = floatParam ("preGainDetail1", "Drive Ch.1", 0.01f, 1.0f, 0.5f));
    processor.addParameter (preGainDetail2 = floatParam ("preGainDetail2", "Drive Ch.2", 0.01f, 1.0f, 0.5f));
    processor.addParameter (presence = floatParam ("presence", "Presence", 0.0f, 1.0f, 0.5f));
    for (int b = 0; b < Nineband::bandCount; ++b)
    {
        const juce::String band (b + 1);
        processor.addParameter (cleanEQ[b] = floatParam ("cleanEQ" + band, band, 0.0f, 1.0f, 0.5f));
        processor.addParameter (driveEQ[b] = floatParam ("driveEQ" + band, band, 0.0f, 1.0f, 0.5f));
    }
    processor.addParameter (volume = floatParam ("volume", "Main Volume", 0.0f, 1.0f, 0.5f));
    processor.addParameter (pedalboard = boolParam ("pedalboard", "pedalboard", false));
    processor.addParameter (volumeClean = floatParam ("volumeClean", "Volume Clean", 0.01f, 1.0f, 0.5f));
    processor.addParameter (volumeDrive = floatParam ("volumeDrive", "Volume Drive", 0.01f, 1.0f, 0.5f));
    processor.addParameter (chanelDrive = boolParam ("chanelDrive", "Chanel", false));
    processor.addParameter (compfast1 = boolParam ("compfast1", "Release", false));
    processor.addParameter (compfast2 = boolParam ("compfast2", "Release", false));
    processor.addParameter (boost1 = boolParam ("boost1", "Boost", false));
    processor.addParameter (boost2 = boolParam ("boost2", "Boost", false));
    processor.addParameter (tuner = boolParam ("tuner", "Tuner", false));
    processor.addParameter (cab = intParam ("cab", "Cabinet", 1, 13, 8));
    processor.addParameter (levelIn = meterParam ("levelIn", "In", juce::AudioProcessorParameter::inputMeter));
    processor.addParameter (levelOut = meterParam ("levelOut", "Out", juce::AudioProcessorParameter::outputMeter));
    processor.addParameter (playerVolume = floatParam ("playerVolume", "Volume", 0.0f, 1.0f, 0.0f));
    processor.addParameter (playerTempo = floatParam ("playerTempo", "BPM", 10.0f, 300.0f, 60.0f));
    processor.addParameter (playerStyle = intParam ("playerStyle", "Style", 1, 25, 1));
    processor.addParameter (play = boolParam ("play", "play", false));
    processor.addParameter (record = boolParam ("record", "record", false));
    processor.addParameter (recordBeats = intParam ("recordBeats", "recordBeats", 1, 48, 4));
    processor.addParameter (noise = floatParam ("noise", "Noise Cut", 0.0f, 1.0f, 0.5f));
}

