#pragma once

#include <juce_core/juce_core.h>

// The plug-in's programs: 0 is "Default" (every parameter at its default),
// then the factory presets of presets/ in the order of their index. Each
// preset is a saved state, the same bytes the renderer's --preset reads.
namespace FactoryPresets
{
int count();

// The program's name ("Default", "clean-di", ...), or empty out of range.
juce::String name (int program);

// The preset file (the XML text of a saved state, as the renderer reads
// it); empty for program 0 and out of range.
juce::MemoryBlock state (int program);

// The saved state of the preset with this name (case ignored), or empty.
juce::MemoryBlock stateNamed (const juce::String& presetName);

// "name<TAB>description" lines of the presets' index, in program order.
juce::StringArray describedNames();
} // namespace FactoryPresets
