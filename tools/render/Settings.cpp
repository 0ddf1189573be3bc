/*
 * Checks a saved state against the processor's parameters before restoring it, and supplies the
 * renderer's built-in presets. applyStateFile and applyPreset only fetch bytes and pass them to
 * applyState. applyState accepts either the plug-in's wrapped state or bare XML text, rejects any
 * attribute the processor would otherwise skip, and then hands the processor a wrapped state
 * either way. Every error is a Failure whose message names the source.
 */
#include "Settings.h"

#include "Numbers.h"
#include "ParameterText.h"
#include "core/FactoryPresets.h"
#include "core/SavedState.h"

#include <algorithm>
#include <set>

namespace Settings
{
namespace
{
[[noreturn]] void fail (const juce::String& message) { throw Failure { message }; }

// What to write instead of a plain value found where a host value belongs.
juce::String hostValueHint (juce::RangedAudioParameter* p, const std::string& text)
{
    const auto plain = Numbers::parseDecimal (juce::String (text));
    if (! plain)
        return {};
    const auto& range = p->getNormalisableRange();
    if (*plain < range.start || *plain > range.end)
        return {};
    const auto host = p->convertTo0to1 ((float) *plain);
    return "; " + p->paramID + " " + Numbers::format (*plain) + " is " + juce::String (host, 4) + " there, or use --set "
         + p->paramID + "=" + Numbers::format (*plain);
}
} // namespace

void applyState (GravelmoorAudioProcessor& processor, const juce::MemoryBlock& bytes, const juce::String& source)
{
    // Empty and oversized input is refused before any parsing is tried.
    if (bytes.getSize() == 0)
        fail (source + " is empty");
    if (bytes.getSize() > SavedState::maximumSize)
        fail (source + " is too large to be Gravelmoor settings");

    // Either the plug-in's own state bytes, or the XML document inside them.
    auto document = SavedState::parseBytes (bytes.getData(), bytes.getSize());
    const bool plainText = ! document.has_value();
    if (plainText)
        document = SavedState::parseText (static_cast<const char*> (bytes.getData()), bytes.getSize());
    if (! document)
        fail (source + " does not parse as Gravelmoor settings: expected the plug-in's saved state or one XML element "
              "<" + juce::String (GravelmoorAudioProcessor::stateTag) + " ID=\"VALUE\" .../> with values from 0 to 1, "
              "and nothing else (no comments, no child elements)");
    // The element name is compared ignoring letter case.
    if (! juce::String (document->tag).equalsIgnoreCase (GravelmoorAudioProcessor::stateTag))
        fail (source + " holds no Gravelmoor settings: its element is <" + juce::String (document->tag) + ">, not <"
              + GravelmoorAudioProcessor::stateTag + ">");

    std::set<std::string> seen;
    // Stops at the first bad attribute: its name must be a known, case-sensitive ID, must appear
    // once, and its text must be a value from 0 to 1. Values are only checked here; the processor
    // reads them itself in setStateInformation.
    for (const auto& [name, text] : document->attributes)
    {
        const auto id = juce::String (name);
        auto* parameter = ParameterText::find (processor, id);
        if (parameter == nullptr)
            fail (source + ": unknown parameter \"" + id + "\"; closest: " + ParameterText::closestIds (processor, id)
                  + " (IDs are case-sensitive; --list-params lists all)");
        if (! seen.insert (name).second)
            fail (source + ": attribute " + id + " appears twice");
        if (! SavedState::readValue (text))
            fail (source + ": attribute " + id + "=\"" + juce::String (text)
                  + "\" is not a value from 0 to 1 (a state stores each parameter as 0 to 1 across its range"
                  + hostValueHint (parameter, text) + ")");
    }

    juce::MemoryBlock state;
    if (! plainText)
        state = bytes;
    else
    {
        // The processor reads states in the plug-in's own wrapping.
        juce::MemoryOutputStream out (state, false);
        // The layout is the magic number, the length of the text, the text itself, then a zero
        // byte that the length does not count.
        out.writeInt ((int) SavedState::magic);
        out.writeInt ((int) bytes.getSize());
        out.write (bytes.getData(), bytes.getSize());
        out.writeByte (0);
        // flush trims the block to the bytes written; without it, the state could keep spare
        // allocated space that setStateInformation would be handed too.
        out.flush();
    }
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

void applyStateFile (GravelmoorAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock bytes;
    // A missing path or a directory fails before loading; the full path goes into applyState's
    // messages as the source.
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        fail ("cannot read state file " + file.getFullPathName());
    applyState (processor, bytes, "state file " + file.getFullPathName());
}

juce::Array<Preset> presets()
{
    juce::Array<Preset> result;
    // Each line is a name and a description split at the first tab; a line without a tab becomes a
    // name with an empty description.
    for (const auto& line : FactoryPresets::describedNames())
        result.add ({ line.upToFirstOccurrenceOf ("\t", false, false), line.fromFirstOccurrenceOf ("\t", false, false) });
    std::sort (result.begin(), result.end(), [] (const Preset& a, const Preset& b) { return a.name < b.name; });
    return result;
}

void applyPreset (GravelmoorAudioProcessor& processor, const juce::String& name)
{
    // Names are matched ignoring case, like cabinet names.
    const auto bytes = FactoryPresets::stateNamed (name);
    // An empty block means no preset matched; the message lists every name from presets(), in
    // sorted order.
    if (bytes.isEmpty())
    {
        juce::StringArray known;
        for (const auto& p : presets())
            known.add (p.name);
        fail ("no preset named \"" + name + "\"; presets: " + known.joinIntoString (", ") + " (--list-presets describes them)");
    }
    applyState (processor, bytes, "preset " + name);
}
} // namespace Settings
