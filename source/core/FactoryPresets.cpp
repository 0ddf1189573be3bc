/*
 * Serves the built-in presets as numbered programs: program 0 is "Default" with no stored state,
 * and programs 1 onward follow the kept lines of the embedded index.txt in order. indexLines
 * parses that index once per process, keeping only lines that contain a tab, do not start with
 * '#', and whose name plus ".xml" is an embedded file; name, state and stateNamed all look up
 * through it.
 */
#include "FactoryPresets.h"

#include "EmbeddedFiles.h"

namespace FactoryPresets
{
namespace
{
const EmbeddedFile* embedded (const juce::String& fileName)
{
    for (int i = 0; i < embeddedPresetFileCount; ++i)
        if (fileName == embeddedPresetFiles[i].name)
            return &embeddedPresetFiles[i];
    return nullptr;
}

// The index: one "name<TAB>description" line per preset, comments with '#'.
// Only names whose file is built in count.
const juce::StringArray& indexLines()
{
    static const juce::StringArray lines = []
    {
        juce::StringArray result;
        if (const auto* index = embedded ("index.txt"))
            for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 ((const char*) index->data, index->size)))
                if (line.contains ("\t") && ! line.startsWith ("#")
                    && embedded (line.upToFirstOccurrenceOf ("\t", false, false) + ".xml") != nullptr)
                    result.add (line);
        return result;
    }();
    return lines;
}
} // namespace

int count() { return 1 + indexLines().size(); }

juce::String name (int program)
{
    if (program == 0)
        return "Default";
    if (program < 1 || program >= count())
        return {};
    // Program 1 is indexLines()[0]; the name is everything before the first tab.
    return indexLines()[program - 1].upToFirstOccurrenceOf ("\t", false, false);
}

juce::MemoryBlock state (int program)
{
    if (program < 1 || program >= count())
        return {};
    // Not null here: indexLines kept this line only after finding this same file.
    const auto* file = embedded (name (program) + ".xml");
    return juce::MemoryBlock (file->data, (size_t) file->size);
}

juce::MemoryBlock stateNamed (const juce::String& presetName)
{
    // Compared without case; the first match wins, and an unknown name gives an empty block.
    for (int program = 1; program < count(); ++program)
        if (name (program).equalsIgnoreCase (presetName))
            return state (program);
    return {};
}

juce::StringArray describedNames() { return indexLines(); }
} // namespace FactoryPresets
