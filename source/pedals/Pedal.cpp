/*
 * Pedal type indexes select a row of a fixed table of identifier, display name, knob count, knob
 * names and default placement. init copies that row into the pedal and creates its effects; Apply
 * then hands each frame's samples to those effects while the pedal is on.
 */
#include "Pedal.h"

namespace
{
struct PedalTypeInfo
{
    const char* id;
    const char* displayName;
    int knobCount;
    const char* knobNames[Pedal::maxKnobs];
    // True for the types placed before the amplifier by default.
    bool before;
};

const PedalTypeInfo pedalTypes[] = {
    { "PEDAL_CHORUS", "Vibrato/Chorus", 3, { "Phase Mix", "Speed", "Amplitude" }, true },
    { "PEDAL_REVERB", "Digital reverb", 4, { "RoomSize", "Reflection Factor", "Mix", "Early/Late Mix" }, false },
    { "PEDAL_TREMOLO", "Tremolo", 2, { "Speed", "Amplitude" }, false },
    { "PEDAL_Delay", "Delay", 3, { "Mix", "Delay", "Feedback" }, false },
    { "PEDAL_Compressor", "Compressor", 5, { "Attack", "Release", "Input", "Ratio", "Gain" }, true },
    { "PEDAL_Fuzz", "Fuzz Fake", 3, { "Fuzz", "Symetrical", "Gain" }, true },
    { "PEDAL_drive", "Tone Drive", 3, { "Gain", "Tone", "Mix" }, true },
};
} // namespace

void Pedal::init (int pedalType)
{
    type = pedalType;
    if (pedalType < 0 || pedalType > DRIVE)
        return;

    const auto& info = pedalTypes[pedalType];
    knobCount = info.knobCount;
    pedalId = info.id;
    displayName = info.displayName;
    for (int k = 0; k < maxKnobs; ++k)
        knobNames[k] = k < knobCount ? juce::String (info.knobNames[k]) : juce::String();
    defaultIsBefore = info.before;
    effects = std::make_unique<PedalEffects> (pedalType);
}

void Pedal::Apply (Frame* frame, bool on, const float* knobValues, bool highQuality)
{
    if (! on)
        return;
    // An out-of-range type from init never created effects, so it passes audio through untouched.
    if (type < 0 || type > DRIVE || effects == nullptr)
        return;

    effects->process (type, frame->data, frame->length, frame->sampleRate, knobValues, highQuality);
}
