#pragma once

#include "core/PluginProcessor.h"

// Whole-state settings for a render: a state file (the plug-in's own state
// bytes or the XML document inside them) or one of the presets built into
// the renderer. Both go through the plug-in's strict state reader; the
// renderer is stricter than a host still: whatever the processor would
// quietly skip (a value outside 0 to 1, text, an unknown attribute) is an
// error here, because a render with a setting silently dropped sounds wrong
// without saying why.
namespace Settings
{
struct Failure
{
    juce::String message;
};

// Checks the state and restores it into the processor. source names it in
// messages. Throws Failure.
void applyState (GravelmoorAudioProcessor& processor, const juce::MemoryBlock& bytes, const juce::String& source);

void applyStateFile (GravelmoorAudioProcessor& processor, const juce::File& file);

struct Preset
{
    juce::String name;
    juce::String description;
};

// The presets built into the renderer, in name order.
juce::Array<Preset> presets();

void applyPreset (GravelmoorAudioProcessor& processor, const juce::String& name);
} // namespace Settings
