#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/Nineband.h"

class Pedal;

// The host parameters, created in their fixed order (saved projects and hosts
// know them by ID and by index), with non-owning pointers to each: the
// framework owns the parameter objects. The first 81 are the original set;
// later ones are appended after them.
struct ParameterSet
{
    static constexpr int count = 83;
    // Parameters from this index on were appended later: a saved state that
    // does not name them comes from before they existed and restores them
    // to their defaults.
    static constexpr int originalCount = 81;
    static constexpr int pedalCount = 6;

    juce::AudioParameterInt* order[pedalCount] = {};
    juce::AudioParameterFloat *compressor1 = nullptr, *compressor2 = nullptr;
    juce::AudioParameterFloat *preGainDetail1 = nullptr, *preGainDetail2 = nullptr;
    juce::AudioParameterFloat* presence = nullptr;
    juce::AudioParameterFloat* cleanEQ[Nineband::bandCount] = {};
    juce::AudioParameterFloat* driveEQ[Nineband::bandCount] = {};
    juce::AudioParameterFloat* volume = nullptr;
    juce::AudioParameterBool* pedalboard = nullptr;
    juce::AudioParameterFloat *volumeClean = nullptr, *volumeDrive = nullptr;
    juce::AudioParameterBool* chanelDrive = nullptr;
    juce::AudioParameterBool *compfast1 = nullptr, *compfast2 = nullptr;
    juce::AudioParameterBool *boost1 = nullptr, *boost2 = nullptr;
    juce::AudioParameterBool* tuner = nullptr;
    juce::AudioParameterInt* cab = nullptr;
    juce::AudioParameterFloat *levelIn = nullptr, *levelOut = nullptr;
    juce::AudioParameterFloat *playerVolume = nullptr, *playerTempo = nullptr;
    juce::AudioParameterInt* playerStyle = nullptr;
    juce::AudioParameterBool *play = nullptr, *record = nullptr;
    juce::AudioParameterInt* recordBeats = nullptr;
    juce::AudioParameterFloat* noise = nullptr;
    juce::AudioParameterBool* playerSync = nullptr;   // the player follows the host's tempo and transport
    juce::AudioParameterBool* quality = nullptr;      // "High": the saturating stages at four times the rate

    // Builds the six pedals (slot types chorus, reverb, tremolo, delay,
    // compressor, drive) and adds every parameter to the processor in order:
    // each pedal's knobs, on/off and placement, the six chain positions, then
    // the amplifier, meters, player and gate; then the later additions.
    void create (juce::AudioProcessor& processor, Pedal* pedals);
};
