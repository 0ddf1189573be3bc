#pragma once

#include "core/PluginProcessor.h"

#include <vector>

// How the renderer shows the processor's parameters and reads values for
// them: kinds, ranges and defaults for --list-params, and the named entries
// of the choice parameters (cabinet, groove style, pedal chain positions), so
// a bassist can write --set cab="4x10 bright" instead of a number.
namespace ParameterText
{
struct Entry
{
    int value;
    juce::String name;
    juce::String note; // what the entry does, for the listing; may be empty
};

struct Failure
{
    juce::String message;
};

juce::Array<juce::RangedAudioParameter*> parametersOf (juce::AudioProcessor& processor);
juce::RangedAudioParameter* find (juce::AudioProcessor& processor, const juce::String& id);

juce::String kindOf (const juce::RangedAudioParameter* p); // "float", "int" or "bool"
juce::String rangeOf (const juce::RangedAudioParameter* p);
juce::String defaultOf (const juce::RangedAudioParameter* p);

// The named entries of a choice parameter, in value order; empty for any
// other parameter. Values of the range without an entry of their own are
// described by unnamedValues.
std::vector<Entry> entriesOf (GravelmoorAudioProcessor& processor, const juce::RangedAudioParameter* p);
juce::String unnamedValues (GravelmoorAudioProcessor& processor, const juce::RangedAudioParameter* p);

// Every parameter, one line each (ID, name, kind, range, default), with the
// entries of the choice parameters indented below their line.
juce::String listing (GravelmoorAudioProcessor& processor);

// Up to three IDs closest to a mistyped one.
juce::String closestIds (juce::AudioProcessor& processor, const juce::String& id);

// The plain value (in the parameter's own range) for text given on the
// command line: a number, on/off for switches, or an entry name (any letter
// case; a unique beginning of a name is enough). Throws Failure.
float plainValueFor (GravelmoorAudioProcessor& processor, juce::RangedAudioParameter* p, const juce::String& text);
} // namespace ParameterText
