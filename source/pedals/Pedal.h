#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/Frame.h"
#include "pedals/effects/PedalEffects.h"

// One effect pedal: its type, its host parameters (owned by the processor)
// and the signal state of its effect.
class Pedal
{
public:
    static constexpr int maxKnobs = 5;

    int knobCount = 0;
    juce::AudioParameterFloat* knobs[maxKnobs] = {};
    juce::AudioParameterBool* onOff = nullptr;
    juce::String pedalId;
    juce::String displayName;
    juce::String knobNames[maxKnobs];
    juce::AudioParameterBool* isBefore = nullptr;
    bool defaultIsBefore = false;
    int type = -1;
    // The signal state of this pedal's type, built by init.
    std::unique_ptr<PedalEffects> effects;

    // Stores the type and, for a known type, its names, knob count, default
    // placement and the state its effect needs. An unknown type sets nothing
    // else.
    void init (int pedalType);

    // Processes the frame's samples in place when the pedal is switched on,
    // with the knob values given (plain values, knob 1 first). Block
    // processing reads the switch and the knobs once per block and hands
    // them over.
    // highQuality runs the shaping pedals' shapers at four times the rate.
    void Apply (Frame* frame, bool on, const float* knobValues, bool highQuality = false);

    bool isOn() const { return onOff != nullptr && onOff->get(); }
    bool runsBeforeAmp() const { return isBefore != nullptr && isBefore->get(); }
};
